/*
 * Keeps the list of known servers in the registry and words the outcome of a host lookup.
 * KnownServers reads the machine's and the user's values, merges them into server,port=sshuser
 * lines and stores a default entry when both are empty; ParseServerEntry takes such a line apart
 * again. The functions keep no state between calls.
 */
#include "broker/ui/serverentries.h"

#include "broker/broker.h"
#include "broker/registry.h"
#include "common/pieces.h"

namespace cvn {

ServerEntry ParseServerEntry(const QString &line)
{
    // The part before "=" is cut off first so that the port comes out without the SSH user:
    // "alpha,9200=kim" gives "alpha", "9200" and "kim".
    const QString name = Piece(line, u'=', 1);
    return {Piece(line, u',', 1), Piece(name, u',', 2), Piece(line, u'=', 2)};
}

QString ServerEntryLine(const QString &server, const QString &port, const QString &sshUser)
{
    return server + u',' + port + u'=' + sshUser;
}

QStringList MergeServerLists(const QStringList &machine, const QStringList &user)
{
    QStringList merged = machine;
    for (const QString &line : user) {
        // Whole lines are compared, case included, so the same server and port with another SSH
        // user stays as a second entry.
        if (!merged.contains(line))
            merged.append(line);
    }
    return merged;
}

QStringList KnownServers()
{
    QStringList machine;
    QStringList user;
    ReadRegValues(RegRoot::LocalMachine, kServersKey, machine);
    ReadRegValues(RegRoot::CurrentUser, kServersKey, user);
    QStringList merged = MergeServerLists(machine, user);
    if (merged.isEmpty()) {
        const QString server = DefaultServerName();
        AddUserServer(server, kDefaultServerPort, QString());
        merged.append(ServerEntryLine(server, kDefaultServerPort, QString()));
    }
    return merged;
}

void AddUserServer(const QString &server, const QString &port, const QString &sshUser)
{
    // Server and port together form the value name, so writing the same pair again replaces its
    // SSH user.
    WriteRegData(RegRoot::CurrentUser, kServersKey, server + u',' + port, sshUser);
}

bool IsLiteralAddress(const QString &name)
{
    for (const QChar c : name) {
        const bool ok =
            c == u'.' || c == u':' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
        if (!ok)
            return false;
    }
    return true;
}

QString AddressTextOf(const QHostInfo &info)
{
    // HostNotFound is an error too, so it has to be tested before the general case to show as
    // unknown.
    if (info.error() == QHostInfo::HostNotFound)
        return kAddressUnknown;
    if (info.error() != QHostInfo::NoError)
        return kAddressError;
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress &a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    }
    if (addresses.isEmpty())
        return kAddressUnknown;
    return addresses.first().toString();
}

} // namespace cvn
