// A plain error of the broker, apart from EBrokerError: a fault of the caller's data (a
// message that cannot be built, a list subscript that is not there) rather than of the
// connection. Error policies that swallow broker errors let these through.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace cvn {

class PlainError : public std::runtime_error
{
public:
    explicit PlainError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace cvn
