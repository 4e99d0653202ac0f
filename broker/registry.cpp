/*
 * Reads, writes, deletes and lists text values under backslash-separated keys through QSettings.
 * Each access opens its own settings object for the root and drops it on return, so nothing stays
 * open between calls. The folder in g_location is looked up at every opening, so a change of
 * location applies from the next access on.
 */
#include "broker/registry.h"

#include <QDir>

namespace cvn {

namespace {

QString g_location;

// "Software\Tessel\Broker" -> "Software/Tessel/Broker": QSettings' group separator.
QString groupOf(const QString &key)
{
    QString g = key;
    g.replace(u'\\', u'/');
    return g;
}

} // namespace

void setRegistryLocation(const QString &folder)
{
    g_location = folder;
}

std::unique_ptr<QSettings> openRegistryRoot(RegRoot root)
{
    const bool machine = root == RegRoot::LocalMachine;
    if (!g_location.isEmpty()) {
        // Creates the folder together with its missing parents, so that the INI file has a place
        // to go.
        QDir().mkpath(g_location);
        const QString file =
            g_location + (machine ? QStringLiteral("/machine.ini") : QStringLiteral("/user.ini"));
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(machine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                               : QStringLiteral("HKEY_CURRENT_USER"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat,
                                       machine ? QSettings::SystemScope : QSettings::UserScope,
                                       QStringLiteral("Tessel"), QStringLiteral("Registry"));
#endif
}

} // namespace cvn

QString ReadRegData(RegRoot root, const QString &key, const QString &name)
{
    const auto settings = cvn::openRegistryRoot(root);
    return settings->value(cvn::groupOf(key) + u'/' + name).toString();
}

QString ReadRegDataDefault(RegRoot root, const QString &key, const QString &name,
                           const QString &defaultValue)
{
    QString value = ReadRegData(root, key, name);
    // A stored empty text counts as missing too, and is overwritten with the default.
    if (value.isEmpty()) {
        WriteRegData(root, key, name, defaultValue);
        value = defaultValue;
    }
    return value;
}

void WriteRegData(RegRoot root, const QString &key, const QString &name, const QString &value)
{
    const auto settings = cvn::openRegistryRoot(root);
    settings->setValue(cvn::groupOf(key) + u'/' + name, value);
    settings->sync();
}

void DeleteRegData(RegRoot root, const QString &key, const QString &name)
{
    const auto settings = cvn::openRegistryRoot(root);
    settings->remove(cvn::groupOf(key) + u'/' + name);
    settings->sync();
}

void ReadRegValues(RegRoot root, const QString &key, QStringList &lines)
{
    const auto settings = cvn::openRegistryRoot(root);
    settings->beginGroup(cvn::groupOf(key));
    // Lists the values directly under the key, not those of its subkeys: reading kBrokerKey does
    // not bring in the entries of kServersKey.
    const QStringList names = settings->childKeys();
    // Names are relative to the open group, so value(name) needs no key path. What lines held
    // before stays in front.
    for (const QString &name : names)
        lines.append(name + u'=' + settings->value(name).toString());
    settings->endGroup();
}
