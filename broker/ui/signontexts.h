// The texts and small decisions of the sign-on windows that need no widget: the
// connection line, division list items, verify-code messages, web-address detection.
#pragma once

#include <QString>
#include <QStringList>

namespace cvn {

// "Who has which connection to where", or empty when no single-sign-on logon name is
// known. ipsecSecurity: 1 secure, 2 encrypted, else plain; ipProtocol 6 means IPv6.
QString ConnectionText(const QString &logonName, int ipsecSecurity, int ipProtocol,
                       const QString &domainName);

// The division list: "(" + number + ") " + name per division line (piece 2 name,
// piece 3 number, piece 4 "1" = default), sorted; defaultRow is the row of the default
// division, -1 when none is marked.
struct DivisionList
{
    QStringList items;
    int defaultRow = -1;
};
DivisionList DivisionListOf(const QStringList &divisionLines);
// The number between "(" and ")" of a list item.
QString DivisionNumberOf(const QString &item);

inline const QString kDivisionNotSelected = QStringLiteral("A Division was not selected!");
inline const QString kDivisionHelp = QStringLiteral(
    "Select a division from the list and click OK.  A division must be selected in order to "
    "continue with your signon.  To abort process click on Cancel but signon will NOT be "
    "completed.");

// The server's and the site's texts use "\r" and "\r\n" as line breaks; the windows here
// break lines at "\n".
QString LineBreaksOf(const QString &text);

// "Your VERIFY code was not changed." with the reason on the next line.
QString VerifyCodeNotChanged(const QString &reason);
// The help of the verify-code change around the site's rules; oldCodeKnown false adds
// the request to enter the current code first.
QString VerifyCodeHelp(const QString &siteRules, bool oldCodeKnown);

// Plain text as HTML with web addresses (http://, https://, ftp://, www., mailto:)
// turned into links; everything else escaped, line breaks kept.
QString LinkedHtml(const QString &text);

} // namespace cvn
