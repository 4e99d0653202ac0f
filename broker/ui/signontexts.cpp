/*
 * Builds the texts the sign-on windows show, from plain values and without widgets or stored
 * state. Division lines become a sorted list whose items DivisionNumberOf can turn back into
 * numbers. Texts from outside pass through LineBreaksOf, so that the messages and the HTML made by
 * LinkedHtml break lines in one way.
 */
#include "broker/ui/signontexts.h"

#include "common/pieces.h"

#include <QRegularExpression>

#include <algorithm>

namespace cvn {

QString ConnectionText(const QString &logonName, int ipsecSecurity, int ipProtocol,
                       const QString &domainName)
{
    if (logonName.isEmpty())
        return {};
    QString kind;
    if (ipsecSecurity == 1)
        kind = QStringLiteral("a secure connection to ");
    else if (ipsecSecurity == 2)
        kind = QStringLiteral("an encrypted connection to ");
    else
        kind = QStringLiteral("a connection to ");
    return logonName + u" has " + kind + domainName + u" using "
        + (ipProtocol == 6 ? QStringLiteral("IPv6.") : QStringLiteral("IPv4."));
}

DivisionList DivisionListOf(const QStringList &divisionLines)
{
    struct Item
    {
        QString text;
        bool isDefault;
    };
    QList<Item> items;
    for (const QString &line : divisionLines) {
        if (line.isEmpty())
            continue;
        // A line "7^North^500^1" becomes "(500) North" and is marked as default.
        items.append({u'(' + Piece(line, u'^', 3) + u") " + Piece(line, u'^', 2),
                      Piece(line, u'^', 4) == u"1"});
    }
    // The order is by text, not by number: "(1000) East" comes before "(500) North". Items with
    // equal text keep the order they arrived in.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    DivisionList list;
    for (const Item &item : items) {
        // The row is taken after sorting, just before the item is appended, so it matches the list
        // as shown. If several are marked, the first in sorted order wins.
        if (item.isDefault && list.defaultRow < 0)
            list.defaultRow = static_cast<int>(list.items.size());
        list.items.append(item.text);
    }
    return list;
}

QString DivisionNumberOf(const QString &item)
{
    const qsizetype open = item.indexOf(u'(');
    // The search starts behind the opening bracket, so a stray ")" before it is ignored. "(500)
    // North" has brackets at 0 and 4, which gives "500".
    const qsizetype close = item.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return {};
    return item.mid(open + 1, close - open - 1);
}

QString LineBreaksOf(const QString &text)
{
    QString s = text;
    // The pair has to go first; replacing single "\r" first would turn each "\r\n" into two line
    // breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

QString VerifyCodeNotChanged(const QString &reason)
{
    return LineBreaksOf(QStringLiteral("Your VERIFY code was not changed.\r") + reason
                        + QStringLiteral("\r"));
}

QString VerifyCodeHelp(const QString &siteRules, bool oldCodeKnown)
{
    QString help = QStringLiteral("Enter a new verify code and then confirm it.\r\r") + siteRules;
    // Added before the conversion below, so its own "\r\n" is converted as well.
    if (!oldCodeKnown)
        help.prepend(QStringLiteral("Enter your current verify code first.\r\n"));
    return LineBreaksOf(help);
}

QString LinkedHtml(const QString &text)
{
    // The last character of an address may not be punctuation, so the full stop or bracket that
    // ends a sentence stays outside the link. White space, quotes and angle brackets end an
    // address.
    static const QRegularExpression address(
        QStringLiteral(R"((?:https?://|ftp://|mailto:|www\.)[^\s<>"]*[^\s<>".,;:!?)\]'])"),
        QRegularExpression::CaseInsensitiveOption);
    QString html;
    qsizetype at = 0;
    const QString plain = LineBreaksOf(text);
    auto it = address.globalMatch(plain);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Each stretch is escaped by itself after matching. Escaping the whole text earlier would
        // put entities into the addresses, and escaping it later would destroy the link tags.
        html += plain.mid(at, m.capturedStart() - at).toHtmlEscaped();
        const QString shown = m.captured();
        QString target = shown;
        // Without a scheme the link would be taken as a relative path; the shown text stays as it
        // was written.
        if (target.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            target.prepend(QStringLiteral("http://"));
        html += u"<a href=\"" + target.toHtmlEscaped() + u"\">" + shown.toHtmlEscaped() + u"</a>";
        at = m.capturedEnd();
    }
    html += plain.mid(at).toHtmlEscaped();
    // Done after escaping so that the tags survive. No link is cut by this, as an address can't
    // contain a line break.
    html.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space: pre-wrap\">") + html + QStringLiteral("</p>");
}

} // namespace cvn
