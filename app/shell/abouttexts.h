// The texts of the About box and the splash screen's version line, from the running
// program's version block, build time and file CRC.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace cvn {

// The version values the About box shows, in this order.
QStringList aboutVersionValueNames();

struct AboutTexts
{
    QString lblCompanyName;
    QString lblFileDescription;
    QString lblFileVersion;
    QString lblInternalName;
    QString lblLegalCopyright;
    QString lblOriginalFileName;
    QString lblProductName;
    QString lblComments;
    QString lblCRC;
};

// versionValue(name) gives a value of the version block (empty when absent).
AboutTexts makeAboutTexts(const std::function<QString(const QString &name)> &versionValue,
                          const QDateTime &buildTime, quint32 crc);

// "CRC: " and 8 upper-case hex digits.
QString crcText(quint32 crc);
// "Compiled mm/dd/yyyy" (the build time's UTC day); "Compiled " alone when it is unknown.
QString compiledText(const QDateTime &buildTime);
// The splash screen's lblVersion: "version " + FileVersion.
QString splashVersionText(const QString &fileVersion);

} // namespace cvn
