// The list of known servers under "Software\Tessel\Broker\Servers" (per machine and per
// user) and the text shown as a server's address. Widget-free.
#pragma once

#include <QHostInfo>
#include <QString>
#include <QStringList>

namespace cvn {

// The port of the entry made when no server is known at all (its server is the broker's
// DefaultServerName).
inline const QString kDefaultServerPort = QStringLiteral("9200");

// One list entry, stored as the value name server + "," + port with the SSH user name as
// its data; listed as server,port=sshuser.
struct ServerEntry
{
    QString server;
    QString port;
    QString sshUser;
};
ServerEntry ParseServerEntry(const QString &line);
QString ServerEntryLine(const QString &server, const QString &port, const QString &sshUser);

// The machine's entries, then each user entry not already among them.
QStringList MergeServerLists(const QStringList &machine, const QStringList &user);

// The merged list from the registry. When it is empty, the default server and port are
// written under the current user and listed.
QStringList KnownServers();
// Writes an entry under the current user.
void AddUserServer(const QString &server, const QString &port, const QString &sshUser);

// A name made only of ".", digits, ":" and "A" to "F" is an address already (IPv4 dotted
// or IPv6 in upper case) and is shown as it stands, without a lookup.
bool IsLiteralAddress(const QString &name);

inline const QString kAddressUnknown = QStringLiteral("Unknown!");
inline const QString kAddressNoName = QStringLiteral("No Name to Resolve!");
inline const QString kAddressBusy = QStringLiteral("Call in Progress");
inline const QString kAddressError = QStringLiteral("Error in GetHostByName");

// The text shown for a finished lookup: its first IPv4 address in dotted form (else its
// first address), "Unknown!" when the name has none, "Error in GetHostByName" when the
// lookup itself failed.
QString AddressTextOf(const QHostInfo &info);

} // namespace cvn
