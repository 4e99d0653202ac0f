// The sign-on windows' rules that need no window: placement and stored look, the server
// list, and the texts.
#include "broker/registry.h"
#include "broker/ui/serverentries.h"
#include "broker/ui/signonsettings.h"
#include "broker/ui/signontexts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cvn;

namespace {

const QSize kDesign(771, 546);
const QRect kScreen(0, 0, 1280, 1024);

// Expected rectangles are compared exactly, so the rounding matters. For kDesign on kScreen the
// integer centre is (639, 511), which puts the top left corner at (254, 239).
QRect centred(QSize size, QRect screen = kScreen)
{
    QRect r(QPoint(0, 0), size);
    r.moveCenter(screen.center());
    return r;
}

} // namespace

TEST(SignonPlacement, NarrowScreenMaximisesWithFontByWidth)
{
    // Each font step is tested on both sides of its boundary: 699 still gives 9 and 700 gives 10,
    // 749 gives 10 and 750 gives 11.
    const struct
    {
        int width;
        int font;
    } cases[] = {{640, 9}, {699, 9}, {700, 10}, {749, 10}, {750, 11}, {799, 11}};
    for (const auto &c : cases) {
        SignonSettings stored;
        // A remembered size of 900 by 700 is stored on purpose: below a width of 800 it must not
        // keep the window from being maximised.
        stored.siz = QStringLiteral("2^900^700");
        const SignonPlacement p = SignonWindowPlacement(stored, kDesign, QRect(0, 0, c.width, 480));
        EXPECT_TRUE(p.maximised) << c.width;
        EXPECT_EQ(p.introFontSize, c.font) << c.width;
    }
    // 800 is the first width at which the window is no longer maximised.
    EXPECT_FALSE(SignonWindowPlacement({}, kDesign, QRect(0, 0, 800, 600)).maximised);

    // The larger-screen steps start at 900, 1100, 1200 and 1900, and the last one has no upper
    // limit: 3840 still gives 28.
    const struct
    {
        int width;
        int font;
    } table[] = {{899, 11},  {900, 15},  {1099, 15}, {1100, 16}, {1199, 16},
                 {1200, 19}, {1899, 19}, {1900, 28}, {3840, 28}};
    for (const auto &c : table)
        EXPECT_EQ(LargeScreenIntroFontSize(c.width), c.font) << c.width;
}

TEST(SignonPlacement, StoredSizeAndPosition)
{
    // Both texts are a mode and two numbers joined by carets. Position is stored top first, so
    // "2^100^50" means y 100 and x 50, while size is width then height. Mode 0 ignores its
    // numbers, modes 1 and 2 both use them, and a missing or unreadable number falls back to the
    // centred place or the design size. Position and size fall back independently.
    const struct
    {
        const char *pos;
        const char *siz;
        QRect expected;
    } cases[] = {
        {"", "", centred(kDesign)},
        {"0^10^20", "0^900^700", centred(kDesign)},
        {"2^100^50", "1^900^700", QRect(50, 100, 900, 700)},
        {"1^100^50", "0", QRect(50, 100, 771, 546)},
        {"1^abc^50", "2^wide^700", centred(kDesign)},
        {"0", "2^640^480", centred(QSize(640, 480))},
        // a remembered place wholly off the screen (a monitor since removed)
        {"2^3000^4000", "0", centred(kDesign)},
    };
    for (const auto &c : cases) {
        SignonSettings s;
        s.pos = QString::fromLatin1(c.pos);
        s.siz = QString::fromLatin1(c.siz);
        const SignonPlacement p = SignonWindowPlacement(s, kDesign, kScreen);
        EXPECT_FALSE(p.maximised);
        EXPECT_EQ(p.geometry, c.expected) << c.pos << " / " << c.siz;
    }
}

// Mode 1 is a fixed choice that closing the window must not overwrite; mode 2 follows the window.
// Position and size carry their own modes, so one can be rewritten while the other stays.
TEST(SignonPlacement, OnlyRememberModeIsWrittenBackOnClose)
{
    const QRect now(30, 40, 800, 600);
    SignonSettings s;
    s.pos = QStringLiteral("2^1^2");
    s.siz = QStringLiteral("1^500^400");
    // The window is at x 30, y 40, so the remembered position becomes "2^40^30", top before left.
    SignonSettings r = RememberedOnClose(s, now);
    EXPECT_EQ(r.pos, u"2^40^30");
    EXPECT_EQ(r.siz, u"1^500^400");
    // A bare mode 2 without numbers is how remembering starts: the first close fills in the size.
    s.pos = QStringLiteral("0");
    s.siz = QStringLiteral("2");
    r = RememberedOnClose(s, now);
    EXPECT_EQ(r.pos, u"0");
    EXPECT_EQ(r.siz, u"2^800^600");

    // Mode 0 is written without numbers because nothing would read them.
    EXPECT_EQ(PlacementValue(0, 5, 6), u"0");
    EXPECT_EQ(PlacementValue(1, 5, 6), u"1^5^6");
    // Takes the mode from the front of the stored text. Anything but 1 or 2 counts as 0, including
    // an empty text, the unknown mode 7 and a text that is no number.
    for (const auto &[stored, index] :
         {std::pair {"", 0}, {"0", 0}, {"1^2^3", 1}, {"2", 2}, {"7^1^1", 0}, {"x", 0}})
        EXPECT_EQ(PlacementIndex(QString::fromLatin1(stored)), index) << stored;
}

// Compares three sets: a value equal in before and after yields no change, one that went back to
// its default yields a removal, and any other difference yields a write.
TEST(SignonSettingsStore, ChangedValuesAreWrittenAndDefaultsRemoved)
{
    // The values are given by position, so they must follow the order of the fields in
    // SignonSettings.
    SignonSettings defaults {QStringLiteral("0"),        QStringLiteral("0"),
                             QStringLiteral("16777215"), QStringLiteral("Sans^10"),
                             QStringLiteral("0"),        QString()};
    SignonSettings before;
    before.backClr = QStringLiteral("255");
    before.textFont = QStringLiteral("Serif^12");
    SignonSettings after = before;
    EXPECT_TRUE(SignonSettingChanges(before, after, defaults).isEmpty());

    after.backClr = defaults.backClr; // back to the default: removed
    after.textFont = QStringLiteral("Mono^9"); // changed: written
    after.pos = QStringLiteral("2^10^20");
    after.textStyle = QStringLiteral("BI");
    const QList<SettingChange> changes = SignonSettingChanges(before, after, defaults);
    // The list comparison depends on order, so this also fixes the sequence in which changes are
    // reported. A removal carries an empty value and true as its last member.
    const QList<SettingChange> expected = {
        {QStringLiteral("IntroBackClr"), QString(), true},
        {QStringLiteral("IntroTextFont"), QStringLiteral("Mono^9"), false},
        {QStringLiteral("IntroTextStyle"), QStringLiteral("BI"), false},
        {QStringLiteral("SignonPos"), QStringLiteral("2^10^20"), false},
    };
    EXPECT_EQ(changes, expected);

    QTemporaryDir dir;
    setRegistryLocation(dir.path());
    // Stored beforehand so that the removal in changes has something to delete.
    WriteRegData(RegRoot::CurrentUser, kSignonKey, QStringLiteral("IntroBackClr"),
                 QStringLiteral("255"));
    ApplySettingChanges(changes);
    const SignonSettings stored = ReadSignonSettings();
    // A removed value reads back as empty, not as its default; filling in defaults is not part of
    // ReadSignonSettings.
    EXPECT_EQ(stored.backClr, QString());
    EXPECT_EQ(stored.textFont, u"Mono^9");
    EXPECT_EQ(stored.pos, u"2^10^20");
    DeleteSignonSettings();
    EXPECT_EQ(ReadSignonSettings(), SignonSettings());
    // No fixture resets the location here, so the test does it itself while dir still exists.
    setRegistryLocation(QString());
}

// The font text splits at the caret into name and size, and style letters count in either case:
// "bs" sets bold and strike-out. A colour that is not a number leaves the optional empty, so it
// can be told apart from a real colour value such as 0.
TEST(SignonSettingsStore, IntroLookIsReadFromTheStoredTexts)
{
    SignonSettings s;
    s.textFont = QStringLiteral("Courier New^14");
    s.textStyle = QStringLiteral("bs");
    s.backClr = QStringLiteral("65280");
    s.textClr = QStringLiteral("not a colour");
    const IntroLook look = IntroLookOf(s);
    EXPECT_EQ(look.fontName, u"Courier New");
    EXPECT_EQ(look.fontSize, 14);
    EXPECT_TRUE(look.bold && look.strikeOut);
    EXPECT_FALSE(look.italic || look.underline);
    EXPECT_EQ(look.backColor, 65280u);
    EXPECT_FALSE(look.textColor.has_value());
    // Size 0 stands for no stored font.
    EXPECT_EQ(IntroLookOf({}).fontSize, 0);
    EXPECT_EQ(StyleValue(true, true, true, true), u"BIUS");
    EXPECT_EQ(FontValue(QStringLiteral("Arial"), 9), u"Arial^9");
}

TEST(ServerList, EntriesParseAndMerge)
{
    // The part after the equals sign is the SSH user, and the part before it splits at the comma
    // into server and port. Missing pieces become empty strings, so "host=x" has a user but no
    // port.
    const struct
    {
        const char *line;
        const char *server, *port, *ssh;
    } cases[] = {
        {"tessel.example.org,9200=", "tessel.example.org", "9200", ""},
        {"10.0.0.5,9300=jdoetessel", "10.0.0.5", "9300", "jdoetessel"},
        {"host=x", "host=x", "", "x"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        const ServerEntry e = ParseServerEntry(QString::fromLatin1(c.line));
        EXPECT_EQ(e.server, QString::fromLatin1(c.server)) << c.line;
        EXPECT_EQ(e.port, QString::fromLatin1(c.port)) << c.line;
        EXPECT_EQ(e.sshUser, QString::fromLatin1(c.ssh)) << c.line;
    }
    EXPECT_EQ(ServerEntryLine(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("u")),
              u"a,1=u");

    // The machine's lines come first in their own order, then those user lines not yet present.
    // Here "b,2=u" and "a,1=" are dropped as duplicates and just "c,3=" is appended.
    const QStringList machine = {QStringLiteral("a,1="), QStringLiteral("b,2=u")};
    const QStringList user = {QStringLiteral("b,2=u"), QStringLiteral("c,3="),
                              QStringLiteral("a,1=")};
    EXPECT_EQ(
        MergeServerLists(machine, user),
        QStringList({QStringLiteral("a,1="), QStringLiteral("b,2=u"), QStringLiteral("c,3=")}));
}

TEST(ServerList, KnownServersFromBothRootsWithDefaultWhenEmpty)
{
    QTemporaryDir dir;
    setRegistryLocation(dir.path());
    // With both roots empty this call also writes: it stores the default entry under the current
    // user.
    EXPECT_EQ(KnownServers(), QStringList({u"localhost,9200="_qs}));
    // the default is stored for the user, so it is there next time too
    EXPECT_EQ(ReadRegData(RegRoot::CurrentUser, kServersKey, QStringLiteral("localhost,9200")),
              QString());
    // The entry's value is empty, so reading it by name looks the same as an absent entry; listing
    // the key is what proves it was stored.
    QStringList user;
    ReadRegValues(RegRoot::CurrentUser, kServersKey, user);
    EXPECT_EQ(user, QStringList({u"localhost,9200="_qs}));
    EXPECT_TRUE(ReadRegData(RegRoot::LocalMachine, kServersKey, u"localhost,9200"_qs).isEmpty());

    // The same line now exists in both roots, so two distinct servers come back although three
    // lines are stored.
    WriteRegData(RegRoot::LocalMachine, kServersKey, u"localhost,9200"_qs, QString());
    WriteRegData(RegRoot::LocalMachine, kServersKey, u"prod,9210"_qs, u"ops"_qs);
    const QStringList known = KnownServers();
    EXPECT_EQ(known.size(), 2);
    EXPECT_EQ(known.count(u"localhost,9200="_qs), 1);
    EXPECT_TRUE(known.contains(u"prod,9210=ops"_qs));

    // the broker's configured default server stands in for localhost
    setRegistryLocation(dir.path() + u"/configured"_qs);
    // The new location starts without any servers, which is needed here because the default is
    // used just when both lists are empty. The configured name replaces the host while the port
    // stays 9200.
    WriteRegData(RegRoot::LocalMachine, kBrokerKey, u"DefaultServerName"_qs, u"tessel.lan"_qs);
    EXPECT_EQ(KnownServers(), QStringList({u"tessel.lan,9200="_qs}));
    setRegistryLocation(QString());
}

// The decision rests on the characters, not on a full parse: "ABC" counts as a literal address
// because its letters are upper-case hex digits, while lower-case "fe80::1" does not.
TEST(ServerAddress, LiteralsAndLookupResults)
{
    const struct
    {
        const char *name;
        bool literal;
    } cases[] = {{"10.1.2.3", true},   {"FE80::1", true},         {"fe80::1", false},
                 {"localhost", false}, {"tessel.example", false}, {"ABC", true}};
    for (const auto &c : cases)
        EXPECT_EQ(IsLiteralAddress(QString::fromLatin1(c.name)), c.literal) << c.name;

    // An IPv4 address wins even when it is listed after an IPv6 one; the IPv6 address is used when
    // there is no other.
    QHostInfo found;
    found.setAddresses({QHostAddress(u"::1"_qs), QHostAddress(u"192.168.1.9"_qs)});
    EXPECT_EQ(AddressTextOf(found), u"192.168.1.9");
    QHostInfo v6;
    v6.setAddresses({QHostAddress(u"::1"_qs)});
    EXPECT_EQ(AddressTextOf(v6), u"::1");
    // A lookup without addresses and one that ends in host not found give the same text; other
    // errors have their own.
    QHostInfo none;
    EXPECT_EQ(AddressTextOf(none), kAddressUnknown);
    QHostInfo missing;
    missing.setError(QHostInfo::HostNotFound);
    EXPECT_EQ(AddressTextOf(missing), kAddressUnknown);
    QHostInfo failed;
    failed.setError(QHostInfo::UnknownError);
    EXPECT_EQ(AddressTextOf(failed), kAddressError);
}

TEST(SignonTexts, ConnectionLine)
{
    // An empty name gives no line at all. An ipsec value of 1 reads as secure, 2 as encrypted and
    // 0 as a plain connection, and the protocol number becomes the IP version in the text.
    const struct
    {
        const char *name;
        int ipsec, protocol;
        const char *expected;
    } cases[] = {
        {"", 1, 4, ""},
        {"JDOE", 1, 4, "JDOE has a secure connection to TESSEL.ORG using IPv4."},
        {"JDOE", 2, 6, "JDOE has an encrypted connection to TESSEL.ORG using IPv6."},
        {"JDOE", 0, 4, "JDOE has a connection to TESSEL.ORG using IPv4."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConnectionText(QString::fromLatin1(c.name), c.ipsec, c.protocol,
                                 QStringLiteral("TESSEL.ORG")),
                  QString::fromLatin1(c.expected));
}

TEST(SignonTexts, DivisionListSortedWithDefault)
{
    // Each record holds, between carets, an identifier, the name, the division number and a
    // default flag. Items are shown as number then name and sorted; an empty flag, as for MAIN,
    // means not the default.
    const DivisionList list =
        DivisionListOf({u"1^WEST CLINIC^612^0"_qs, u"2^EAST CLINIC^500^1"_qs, u"3^MAIN^612A^"_qs});
    EXPECT_EQ(list.items,
              QStringList({u"(500) EAST CLINIC"_qs, u"(612) WEST CLINIC"_qs, u"(612A) MAIN"_qs}));
    // The default row is counted after sorting: EAST CLINIC came second in the input but is row 0
    // in the list.
    EXPECT_EQ(list.defaultRow, 0);
    EXPECT_EQ(DivisionListOf({u"1^A^1^0"_qs}).defaultRow, -1);
    // The number is recovered from the displayed text and stays a string, because a suffix such as
    // the A in 612A belongs to it.
    EXPECT_EQ(DivisionNumberOf(u"(612A) MAIN"_qs), u"612A");
    EXPECT_EQ(DivisionNumberOf(u"no number"_qs), QString());
}

TEST(SignonTexts, VerifyCodeMessagesBreakLines)
{
    EXPECT_EQ(VerifyCodeNotChanged(u"Too short"_qs),
              u"Your VERIFY code was not changed.\nToo short\n");
    // The flag being true leaves out the request for the current code; false puts that line first.
    EXPECT_EQ(VerifyCodeHelp(u"8 to 20 characters"_qs, true),
              u"Enter a new verify code and then confirm it.\n\n8 to 20 characters");
    EXPECT_EQ(VerifyCodeHelp(u"R"_qs, false),
              u"Enter your current verify code first.\nEnter a "
              u"new verify code and then confirm it.\n\nR");
}

TEST(SignonTexts, WebAddressesBecomeLinksAndTheRestIsEscaped)
{
    const QString html = LinkedHtml(
        u"See https://tessel.example/help, or www.example.org.\r<b>not bold</b> & more"_qs);
    EXPECT_TRUE(html.contains(
        u"<a href=\"https://tessel.example/help\">https://tessel.example/help</a>,"_qs));
    EXPECT_TRUE(html.contains(u"<a href=\"http://www.example.org\">www.example.org</a>."_qs));
    EXPECT_TRUE(html.contains(u"<br>&lt;b&gt;not bold&lt;/b&gt; &amp; more"_qs));
    EXPECT_FALSE(LinkedHtml(u"no address here: javascript:alert(1)"_qs).contains(u"<a "_qs));
}
