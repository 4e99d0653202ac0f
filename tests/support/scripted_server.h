// A scripted loopback server for broker tests: it speaks the broker's wire protocol (its own
// reading of it, shared with nothing on the client side), answers procedures from a table and
// records every request with its raw bytes and decoded parameters. It runs in its own
// threads, one a connection, because the client blocks while it waits.
//
//     ScriptedServer server;
//     server.useStandardSignon();                      // demo user, see DemoUser
//     server.answer("QXKT PATIENT", {"123^DOE,JOHN"});
//     broker.setServer("127.0.0.1"); broker.setListenerPort(server.port());
//     ...
//     server.requests();                                // what the client sent
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ScriptedServer
{
public:
    struct Param
    {
        // The kind digit of the message: 0 literal, 1 reference, 2 list, 3 global, 4 empty,
        // 5 stream.
        int kind = 0;
        QString value;
        QList<QPair<QString, QString>> entries; // list and global kinds
    };

    struct Request
    {
        enum Kind { Connect, Call, Disconnect } kind = Call;
        QByteArray raw;
        QString rpcVersion; // calls only
        QString procedure; // "TCPConnect", "#BYE#" or the procedure's name
        QList<Param> params;
        int connection = 0; // 1 for the first connection accepted, 2 for the next ...

        QString literal(int i) const { return i < params.size() ? params.at(i).value : QString(); }
    };

    struct Reply
    {
        enum Kind { Lines, Error, Incomplete, Close, Raw } kind = Lines;
        QStringList lines;
        QString text; // Error: the server's text; also the security segment of Lines
        QByteArray bytes; // Raw: sent as they are
        bool closeAfter = false;
        int delayMs = 0; // before anything is sent
        int partBytes = -1; // >= 0: send that many bytes first, then stall
        int stallMs = 0; // pause between the part and the rest

        static Reply ofLines(QStringList l);
        static Reply error(const QString &text);
        // An application segment "U411": the server says it did not read the request.
        static Reply incomplete();
        // A non-empty security segment with the result lines.
        static Reply security(const QString &segment, QStringList l = {});
        static Reply close();
        static Reply raw(QByteArray bytes, bool closeAfter = false);
        static Reply delayed(int ms, QStringList l);
        // The first partBytes of the reply, then silence for stallMs, then the rest.
        static Reply stalled(int partBytes, int stallMs, QStringList l);

        // Bytes sent as they are, piece by piece, each after a pause of its own (ms), so
        // that the client receives them as separate blocks.
        QList<QPair<int, QByteArray>> pieces;
        static Reply inPieces(QList<QPair<int, QByteArray>> pieces, bool closeAfter = false);
        // A reply of lines that trickles: one line at a time, gapMs apart (the segments go
        // with the first line, the EOT with the last).
        static Reply trickled(const QStringList &l, int gapMs);
    };

    using Handler = std::function<Reply(const Request &)>;

    enum class Family { IPv4, IPv6 };
    // Listens on the loopback address of the family (127.0.0.1 or ::1), on a free port.
    explicit ScriptedServer(Family family = Family::IPv4);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    quint16 port() const;

    // The standing answer of a procedure (replaces earlier ones and pending one-time ones).
    void answer(const QString &procedure, const QStringList &lines);
    void answer(const QString &procedure, const Reply &reply);
    void answer(const QString &procedure, Handler handler);
    // An answer for the next call only, ahead of the standing one (queued in order).
    void answerOnce(const QString &procedure, const Reply &reply);
    // The reply to the connect message ("accept" unless told otherwise).
    void answerConnect(const Reply &reply);

    // The standard sign-on of the demo user: "PBS SIGNON SETUP", "PBS AV CODE" (checks the
    // scrambled codes), "PBS GET USER INFO", "PBS DIVISION GET" (no divisions),
    // "ZRQ CREATE CONTEXT" (any context in allowedContexts, "" always), "ZRQ GET BROKER INFO"
    // (180 s), "ZRQ IM HERE", "PBS INTRO MSG".
    struct DemoUser
    {
        QString access = QStringLiteral("DEMO1");
        QString verify = QStringLiteral("DEMO1!!");
        QString duz = QStringLiteral("63");
        QString name = QStringLiteral("DEMO,USER");
        QStringList allowedContexts = {QStringLiteral("QXKT ANTICOAGULATION CONTEXT")};
    };
    void useStandardSignon();
    void useStandardSignon(const DemoUser &user);
    // The scramble of sign-on texts, read back with the shared table.
    static QString unscramble(const QString &scrambled);

    QList<Request> requests() const;
    // The procedures called, in order (connect and disconnect messages left out).
    QStringList procedures() const;
    QList<Request> requestsOf(const QString &procedure) const;
    int connectionCount() const;
    void clearRequests();
    // Closes every open connection from the server's side.
    void dropConnections();

    // A request decoded from raw bytes; false when the bytes are not one whole request.
    static bool decodeRequest(const QByteArray &raw, Request &out);
    // The bytes of a reply (segments, data, EOT).
    static QByteArray encodeReply(const QByteArray &security, const QByteArray &application,
                                  const QByteArray &data);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
