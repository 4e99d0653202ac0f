// The registry access functions of the broker: per-machine and per-user text values under
// keys such as "Software\Tessel\Broker". On Windows QSettings reaches the registry itself
// (HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER); elsewhere each root is an INI file under the
// configuration folders, with the key path as its group path. Tests point both roots at a
// temporary folder with cvn::setRegistryLocation.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

enum class RegRoot { LocalMachine, CurrentUser };

inline const QString kBrokerKey = QStringLiteral("Software\\Tessel\\Broker");
inline const QString kServersKey = QStringLiteral("Software\\Tessel\\Broker\\Servers");
inline const QString kSignonKey = QStringLiteral("Software\\Tessel\\Signon");

// The value, empty when the key or the value is missing.
QString ReadRegData(RegRoot root, const QString &key, const QString &name);
// Reads; when the result is empty, writes the default and returns it.
QString ReadRegDataDefault(RegRoot root, const QString &key, const QString &name,
                           const QString &defaultValue);
void WriteRegData(RegRoot root, const QString &key, const QString &name, const QString &value);
void DeleteRegData(RegRoot root, const QString &key, const QString &name);
// Appends one line name + "=" + data per value of the key, in the store's order.
void ReadRegValues(RegRoot root, const QString &key, QStringList &lines);

namespace cvn {

// Every root is kept below folder (one INI file a root); an empty folder restores the
// platform's own places.
void setRegistryLocation(const QString &folder);
// The settings object behind a root, for code that needs more than one value at a time.
std::unique_ptr<QSettings> openRegistryRoot(RegRoot root);

} // namespace cvn
