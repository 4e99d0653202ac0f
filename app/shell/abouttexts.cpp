/*
 * Composes the texts of an about box from a lookup function, a build time and a checksum.
 * makeAboutTexts asks the lookup for each value by name and adds the fixed wording.
 */
#include "app/shell/abouttexts.h"

namespace cvn {

QStringList aboutVersionValueNames()
{
    return {QStringLiteral("CompanyName"),      QStringLiteral("FileVersion"),
            QStringLiteral("InternalName"),     QStringLiteral("LegalCopyright"),
            QStringLiteral("OriginalFilename"), QStringLiteral("ProductName"),
            QStringLiteral("Comments")};
}

QString crcText(quint32 crc)
{
    // Padded to eight hex digits: 0x1A2B gives "CRC: 00001A2B".
    return QStringLiteral("CRC: ") + QStringLiteral("%1").arg(crc, 8, 16, QChar(u'0')).toUpper();
}

QString compiledText(const QDateTime &buildTime)
{
    if (!buildTime.isValid())
        return QStringLiteral("Compiled ");
    // The date is the UTC one: a build at 23:30 on 03/01, five hours behind UTC, shows 03/02.
    return QStringLiteral("Compiled ")
        + buildTime.toUTC().date().toString(QStringLiteral("MM/dd/yyyy"));
}

QString splashVersionText(const QString &fileVersion)
{
    return QStringLiteral("version ") + fileVersion;
}

AboutTexts makeAboutTexts(const std::function<QString(const QString &name)> &versionValue,
                          const QDateTime &buildTime, quint32 crc)
{
    // Without a lookup function each value is empty, and the fixed wording, date and checksum
    // remain.
    const auto value = [&](const char16_t *name) {
        return versionValue ? versionValue(QString::fromUtf16(name)) : QString();
    };
    AboutTexts t;
    t.lblCompanyName = QStringLiteral("Developed by the ") + value(u"CompanyName");
    t.lblFileDescription = compiledText(buildTime);
    t.lblFileVersion = value(u"FileVersion");
    t.lblInternalName = value(u"InternalName");
    t.lblLegalCopyright = value(u"LegalCopyright");
    t.lblOriginalFileName = value(u"OriginalFilename");
    t.lblProductName = value(u"ProductName");
    t.lblComments = value(u"Comments");
    t.lblCRC = crcText(crc);
    return t;
}

} // namespace cvn
