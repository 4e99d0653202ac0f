// A test client of the broker protocol that writes every request byte by hand, so that
// the server is checked against the protocol and not against the client's own encoder.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

namespace rawclient {

// The length goes in one byte, so the text may have at most 255 bytes: "0" becomes the bytes 01
// 30.
inline QByteArray ss(const QByteArray &t)
{
    return char(t.size()) + t;
}

// The length is three decimal digits, so "1001" becomes "0041001". Padding never shortens, so a
// text over 999 bytes would get a fourth digit and break the framing.
inline QByteArray ls(const QByteArray &t)
{
    return QByteArray::number(t.size()).rightJustified(3, '0') + t;
}

// literal("1001") gives "00041001f". Parameters are joined by plain concatenation, in the order of
// the call.
inline QByteArray literal(const QByteArray &v)
{
    return '0' + ls(v) + 'f';
}

inline QByteArray callBytes(const QByteArray &name, const QByteArray &params = "4f",
                            const QByteArray &version = "0")
{
    return "[ZRQ]11302" + ss(version) + ss(name) + '5' + params + '\x04';
}

inline QByteArray connectBytes()
{
    return "[ZRQ]10304" + ss("TCPConnect") + '5' + literal("127.0.0.1") + literal("0")
        + literal("testhost") + '\x04';
}

inline QByteArray disconnectBytes()
{
    return "[ZRQ]10304" + ss("#BYE#") + '\x04';
}

struct Reply
{
    // Stays false when read() gives up. The other fields are then empty and isError() is false
    // too, so check this first.
    bool complete = false;
    QByteArray security;
    QByteArray application;
    QByteArray data;
    bool isError() const { return data.startsWith('\x18'); }
    QByteArray text() const { return isError() ? data.mid(1) : data; }
    // The data's lines, without their carriage returns.
    QList<QByteArray> lines() const
    {
        QList<QByteArray> out = data.split('\n');
        for (QByteArray &l : out)
            if (l.endsWith('\r'))
                l.chop(1);
        return out;
    }
};

class Client
{
public:
    bool open(quint16 port, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost))
    {
        m_socket.connectToHost(host, port);
        return m_socket.waitForConnected(5000);
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Waits until the socket has taken everything; a failed or stalled write ends the loop
        // without being reported.
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) { }
    }

    // One reply: two short segments, then data up to EOT.
    Reply read(int timeoutMs = 5000)
    {
        Reply r;
        if (!need(1, timeoutMs))
            return r;
        // Unsigned, or a length above 127 would turn negative.
        const int secLen = static_cast<unsigned char>(m_buffer.at(0));
        if (!need(1 + secLen + 1, timeoutMs))
            return r;
        const int appLen = static_cast<unsigned char>(m_buffer.at(1 + secLen));
        // Skipping both segments by length keeps a 04 byte inside them from passing for the end.
        // For 00 00 "accept" 04, start is 2, end is 8 and nine bytes are removed.
        const int start = 2 + secLen + appLen;
        if (!need(start, timeoutMs))
            return r;
        qsizetype end = -1;
        while ((end = m_buffer.indexOf('\x04', start)) < 0) {
            if (!more(timeoutMs))
                return r;
        }
        r.security = m_buffer.mid(1, secLen);
        r.application = m_buffer.mid(2 + secLen, appLen);
        r.data = m_buffer.mid(start, end - start);
        // Bytes after the EOT stay for the next read().
        m_buffer.remove(0, end + 1);
        r.complete = true;
        return r;
    }

    Reply call(const QByteArray &name, const QByteArray &params = "4f",
               const QByteArray &version = "0")
    {
        send(callBytes(name, params, version));
        return read();
    }

    bool connectMessage()
    {
        send(connectBytes());
        return read().data == "accept";
    }

    // True when the server closed the connection within the time.
    bool closedByServer(int timeoutMs = 5000)
    {
        // Data that arrives meanwhile goes to the buffer; the limit applies to each wait, not to
        // the sum.
        while (m_socket.state() == QAbstractSocket::ConnectedState && more(timeoutMs)) { }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

    QTcpSocket &socket() { return m_socket; }

private:
    bool need(qsizetype n, int timeoutMs)
    {
        while (m_buffer.size() < n) {
            if (!more(timeoutMs))
                return false;
        }
        return true;
    }

    bool more(int timeoutMs)
    {
        // waitForReadyRead() waits for new data, so bytes already there must be taken first.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
            return false;
        const QByteArray chunk = m_socket.readAll();
        m_buffer += chunk;
        return !chunk.isEmpty();
    }

    QTcpSocket m_socket;
    // Received but not yet consumed; a read() that times out leaves it whole, so a later one
    // starts again at the same reply.
    QByteArray m_buffer;
};

} // namespace rawclient
