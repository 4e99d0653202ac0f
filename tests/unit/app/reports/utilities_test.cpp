/*
 * Checks three small parts behind dialogs and menus: which edit commands are enabled for the
 * focused control, how locked patients are listed and released, and what the about box says. Each
 * is tested through plain functions that take values and return values, so no window or server is
 * needed. For unlocking, the item chosen from the parsed list supplies the number to send, and the
 * server's answer is then checked for a refusal.
 */
#include "app/reports/unlockrecord.h"
#include "app/shell/abouttexts.h"
#include "app/shell/editmenu.h"

#include <QMap>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace cvn;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(EditMenuTest, EnablingFollowsTheFocusedControl)
{
    const auto edit = [](bool plain, bool readOnly, bool canUndo, int selection) {
        return FocusedControl {true, plain, readOnly, canUndo, selection};
    };
    // The first flag follows whether undo is possible and the middle two follow the selection. The
    // last needs text on the clipboard and a plain control that is not read-only, so the other
    // edit type gets false despite a filled clipboard.
    const struct
    {
        const char *name;
        FocusedControl control;
        bool clipboard;
        EditMenuState state;
    } cases[] = {
        {"button", FocusedControl {}, true, {false, false, false, false}},
        {"empty edit", edit(true, false, false, 0), false, {false, false, false, false}},
        {"edit with text to paste", edit(true, false, false, 0), true, {false, false, false, true}},
        {"edit with selection", edit(true, false, true, 3), true, {true, true, true, true}},
        {"read-only memo with selection",
         edit(true, true, false, 4),
         true,
         {false, true, true, false}},
        {"other edit type", edit(false, false, true, 2), true, {true, true, true, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editMenuFor(c.control, c.clipboard), c.state) << c.name;
}

TEST(UnlockTest, ListDisplayAndTheNumberUnlocked)
{
    // Items keep all their pieces, even extra ones, because the number to unlock is later taken
    // from the same string that is displayed.
    const QStringList items =
        parseLockedPatients({s("123^DOE,JANE^6789"), s(""), s("456^ROE,RICHARD^1234^extra")});
    EXPECT_EQ(items, (QStringList {s("123^DOE,JANE^6789"), s("456^ROE,RICHARD^1234^extra")}));
    EXPECT_EQ(lockedPatientDisplayText(items[0]), s("DOE,JANE\t6789"));
    // Without a third piece the tab is left out as well.
    EXPECT_EQ(lockedPatientDisplayText(s("9^NAME ONLY")), s("NAME ONLY"));
    EXPECT_EQ(lockedPatientDisplayText(s("9")), QString());
    EXPECT_EQ(unlockParameterFor(items[1]), s("456"));
    EXPECT_FALSE(unlockParameterFor(QString()).has_value());
    // An item with an empty number gives no parameter, just as no selection does.
    EXPECT_FALSE(unlockParameterFor(s("^DOE,JANE^6789")).has_value());
    EXPECT_TRUE(parseLockedPatients({}).isEmpty());
}

TEST(UnlockTest, ARefusedReleaseSaysWhoHoldsTheChart)
{
    const QString item = s("501^SMITH,ANN^1234");
    // A leading 0 means refused, and the piece after it is the reason; without one, a standing
    // phrase takes its place.
    const std::optional<AppMessage> refused = unlockRefusal(item, {s("0^in use by DEMO,NURSE")});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text, s("Chart for SMITH,ANN was not unlocked; in use by DEMO,NURSE."));
    EXPECT_EQ(refused->caption, s("Unlock Record"));
    EXPECT_TRUE(unlockRefusal(item, {s("0")})->text.endsWith(s("the server did not release it.")));
    // Anything else counts as released, including an answer without lines and an empty line.
    for (const QStringList &released : {QStringList {s("1")}, QStringList {}, QStringList {s("")}})
        EXPECT_FALSE(unlockRefusal(item, released).has_value())
            << released.join(u'|').toStdString();
}

TEST(AboutTest, LabelsFromTheVersionBlock)
{
    const QMap<QString, QString> block {
        {s("CompanyName"), s("Corvane project")}, {s("FileVersion"), s("0.1.0.7")},
        {s("InternalName"), s("corvane")},        {s("LegalCopyright"), s("(c) 2026")},
        {s("OriginalFilename"), s("corvane")},    {s("ProductName"), s("Corvane")},
        {s("Comments"), s("Training build")},
    };
    EXPECT_EQ(
        aboutVersionValueNames(),
        (QStringList {s("CompanyName"), s("FileVersion"), s("InternalName"), s("LegalCopyright"),
                      s("OriginalFilename"), s("ProductName"), s("Comments")}));

    // 1 March 2026, 23:30 UTC: the date is the UTC day, whatever the local zone says.
    const QDateTime built = QDateTime::fromSecsSinceEpoch(1772407800, QTimeZone::utc());
    // In the zone five hours ahead it is already 04:30 on 2 March, so the expected 03/01/2026 only
    // comes out if the time is converted back to UTC.
    const AboutTexts t = makeAboutTexts([&](const QString &n) { return block.value(n); },
                                        built.toTimeZone(QTimeZone(3600 * 5)), 0x1a2b3c);
    EXPECT_EQ(t.lblCompanyName, s("Developed by the Corvane project"));
    EXPECT_EQ(t.lblFileDescription, s("Compiled 03/01/2026"));
    EXPECT_EQ(t.lblFileVersion, s("0.1.0.7"));
    EXPECT_EQ(t.lblInternalName, s("corvane"));
    EXPECT_EQ(t.lblLegalCopyright, s("(c) 2026"));
    EXPECT_EQ(t.lblOriginalFileName, s("corvane"));
    EXPECT_EQ(t.lblProductName, s("Corvane"));
    EXPECT_EQ(t.lblComments, s("Training build"));
    // Padded with zeros to eight upper-case hex digits.
    EXPECT_EQ(t.lblCRC, s("CRC: 001A2B3C"));

    // With no lookup function and an invalid date, the fixed words of each label remain.
    const AboutTexts empty = makeAboutTexts({}, QDateTime(), 0);
    EXPECT_EQ(empty.lblCompanyName, s("Developed by the "));
    EXPECT_EQ(empty.lblFileDescription, s("Compiled "));
    EXPECT_EQ(empty.lblCRC, s("CRC: 00000000"));
    EXPECT_EQ(crcText(0xFFFFFFFFu), s("CRC: FFFFFFFF"));
    EXPECT_EQ(splashVersionText(s("0.1.0.7")), s("version 0.1.0.7"));
}

} // namespace
