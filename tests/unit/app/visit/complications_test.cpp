// The complication code as the boxes keep it, the complications text, and what filing the
// complications alone and with the visit sends.
#include "app/visit/complications.h"
#include "common/workstation.h"

#include <gtest/gtest.h>

namespace {

using namespace cvn;
using Box = ComplicationBox;
using Comment = CommentBoxChange;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A major bleed weighs 1, a minor bleed 10 and a thrombotic event 100. Unchecking subtracts the
// same weight, but a code of 0 stays 0 rather than going negative. Only the other-major and
// thrombotic boxes touch the comment box.
TEST(ComplicationCode, EachBoxAddsOrSubtractsItsWeight)
{
    const struct
    {
        const char *name;
        int code;
        Box box;
        bool checked;
        // Whether the memo is empty at the moment of the toggle. It matters on unchecking: an
        // empty comment is dropped with its box, a written one is kept. On checking, the comment
        // is asked for either way, as the row from 11 to 111 shows with text already written.
        bool commentEmpty;
        int expected;
        // What the caller should do to the comment box. The two boxes differ at code 0: unchecking
        // other major with an empty memo still gives Uncheck, while unchecking the thrombotic
        // event gives None.
        Comment comment;
    } cases[] = {
        {"major bleed checked", 0, Box::Death, true, true, 1, Comment::None},
        {"second major bleed", 1, Box::Transfusion, true, true, 2, Comment::None},
        {"major bleed unchecked", 2, Box::CriticalArea, false, true, 1, Comment::None},
        {"major bleed unchecked at 0 stays 0", 0, Box::Hospitalization, false, true, 0,
         Comment::None},
        {"minor bleed checked", 3, Box::Minor, true, true, 13, Comment::None},
        {"minor bleed unchecked", 13, Box::Minor, false, true, 3, Comment::None},
        {"minor bleed unchecked at 0 stays 0", 0, Box::Minor, false, false, 0, Comment::None},
        {"other major asks for the comment", 0, Box::OtherMajor, true, true, 1, Comment::Check},
        {"other major unchecked, no comment", 1, Box::OtherMajor, false, true, 0, Comment::Uncheck},
        {"other major unchecked keeps a written comment", 1, Box::OtherMajor, false, false, 0,
         Comment::None},
        {"other major unchecked at 0 still drops an empty comment", 0, Box::OtherMajor, false, true,
         0, Comment::Uncheck},
        {"thrombotic event asks for the comment", 0, Box::Thrombotic, true, true, 100,
         Comment::Check},
        {"thrombotic event with a bleed", 11, Box::Thrombotic, true, false, 111, Comment::Check},
        {"thrombotic event unchecked", 111, Box::Thrombotic, false, true, 11, Comment::Uncheck},
        {"thrombotic event unchecked keeps a written comment", 100, Box::Thrombotic, false, false,
         0, Comment::None},
        {"thrombotic event unchecked at 0 changes nothing", 0, Box::Thrombotic, false, true, 0,
         Comment::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The toggle takes the old code as an argument and returns the new one, so the caller has
        // to store t.code before the next toggle.
        const ComplicationToggle t =
            complicationBoxToggled(c.code, c.box, c.checked, c.commentEmpty);
        EXPECT_EQ(t.code, c.expected);
        EXPECT_EQ(t.comment, c.comment);
    }
}

// The code's digits count the major bleeds, the minor bleed and the thrombotic event.
TEST(ComplicationCode, DigitsCountTheGroups)
{
    // The code runs 0, 1, 2, 12 while the bleeds are checked and 112 with the thrombotic event.
    // Unchecking in the same order gives 111, 110, 100 and 0, so each group can be taken back
    // without disturbing the other digits.
    int code = 0;
    for (Box b : {Box::Death, Box::Transfusion, Box::Minor})
        code = complicationBoxToggled(code, b, true, true).code;
    EXPECT_EQ(code, 12);
    code = complicationBoxToggled(code, Box::Thrombotic, true, true).code;
    EXPECT_EQ(code, 112);
    for (Box b : {Box::Death, Box::Transfusion, Box::Minor, Box::Thrombotic})
        code = complicationBoxToggled(code, b, false, true).code;
    EXPECT_EQ(code, 0);
}

TEST(ComplicationComment, IsRefusedWithNothingToCommentOn)
{
    // An empty optional means that the comment may be opened. Code 0 means that no weighted box is
    // checked, so there is nothing to comment on and the message to show comes back instead.
    const std::optional<AppMessage> refused = commentBoxRefusal(0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              (AppMessage {s("Please select a complication to comment on."),
                           s("Select Complication"), MB_OK | MB_ICONWARNING}));
    EXPECT_FALSE(commentBoxRefusal(1));
    EXPECT_FALSE(commentBoxRefusal(100));
}

// Builds a selection from a list of boxes. The order of the list is lost because each box only
// sets its own flag, which lets the rows below name boxes out of order and still expect a fixed
// order in the text. The comment flag and its text are separate arguments so that a row can set
// one without the other.
ComplicationSelection selectionOf(std::initializer_list<Box> boxes, bool comment = false,
                                  const char *text = "")
{
    ComplicationSelection sel;
    for (Box b : boxes)
        sel.checked[static_cast<size_t>(b)] = true;
    sel.commentChecked = comment;
    sel.comment = s(text);
    return sel;
}

// Every item ends with "^", the last one included, and a comment line is an item starting with
// "C:". With nothing checked the text is empty. Other major adds no item of its own, so its row of
// five boxes gives four items, and alone it is represented only by its comment lines.
TEST(ComplicationsText, OneItemPerCheckedBoxInTheDocumentedOrder)
{
    const struct
    {
        const char *name;
        ComplicationSelection selection;
        const char *text;
    } cases[] = {
        {"nothing", selectionOf({}), ""},
        {"death, transfusion and a minor bleed",
         selectionOf({Box::Minor, Box::Transfusion, Box::Death}),
         "MB:Death^MB:Requiring transfusion of 2 or more units^Minor Bleed^"},
        {"every major bleed; other adds no item",
         selectionOf({Box::OtherMajor, Box::HemoglobinDrop, Box::Hospitalization, Box::CriticalArea,
                      Box::Death}),
         "MB:Death^MB:Bleed into critical area or organ^MB:Resulting in hospitalization^"
         "MB:Drop in hemoglobin of 2gm/dl or more^"},
        {"thrombotic event with its comment lines",
         selectionOf({Box::Thrombotic}, true, "DVT left leg\nseen in ED: 12/20"),
         "Thrombotic event^C:DVT left leg^C:seen in ED: 12/20^"},
        {"a final line break starts no line, an inner empty line is kept",
         selectionOf({Box::OtherMajor}, true, "GI bleed\n\nscoped\n"), "C:GI bleed^C:^C:scoped^"},
        {"the comment counts only while ckbCC is checked",
         selectionOf({Box::Minor}, false, "kept in the memo"), "Minor Bleed^"},
        {"a checked comment box with an empty memo adds nothing", selectionOf({Box::Minor}, true),
         "Minor Bleed^"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(complicationsText(c.selection), s(c.text));
    }
}

// A line break ends a line rather than separating two. A lone "\n" is therefore one empty line,
// "a\n\n" is "a" and one empty line, and an empty memo has no lines at all. "\r\n" counts as a
// single break.
TEST(ComplicationsText, MemoLines)
{
    EXPECT_EQ(memoLines(QString()), QStringList {});
    EXPECT_EQ(memoLines(s("\n")), QStringList {QString()});
    EXPECT_EQ(memoLines(s("a\r\nb")), (QStringList {s("a"), s("b")}));
    EXPECT_EQ(memoLines(s("a\n\n")), (QStringList {s("a"), QString()}));
}

// Filing alone: the text keeps its own final "^", the stamp follows it; the dates are in the
// workstation's short date format.
TEST(ComplicationFiling, ParametersInTheWorkstationsDateFormat)
{
    // The two dates differ on purpose: 12/22 goes into the "entered" stamp and 12/19 is sent as
    // the last parameter, so swapping them would fail the test.
    const ComplicationFiling filing {
        s("123"),           s("63"), s("DU"), 12, s("MB:Death^Minor Bleed^"), QDate(2026, 12, 22),
        QDate(2026, 12, 19)};
    // The stamp brings its own leading "^", hence the double "^^" after the text. The expected
    // dates rely on a workstation locale that writes month/day/year with two digits for the year;
    // the test does not set one for this part.
    EXPECT_EQ(
        complicationFilingParameters(filing),
        (QStringList {s("123"), s("63"), s("12"),
                      s("MB:Death^Minor Bleed^^         entered: 12/22/26 -DU"), s("12/19/26")}));
    const ScopedWorkstationLocale german(QLocale(QLocale::German, QLocale::Germany));
    const QStringList p = complicationFilingParameters(filing);
    // The stamp is compared through shortDateText, the last parameter also with the literal
    // 19.12.26 below, so a mistake shared by the helper and the filing code would still show.
    EXPECT_EQ(p.value(3),
              s("MB:Death^Minor Bleed^^         entered: ") + shortDateText(filing.today)
                  + s(" -DU"));
    EXPECT_EQ(p.value(4), shortDateText(filing.date));
    EXPECT_EQ(p.value(4), s("19.12.26"));
}

TEST(ComplicationFiling, TheVisitsItemAndTheMessages)
{
    // The visit's item is the code, "|", the date, "^" and then the complications text. With code
    // 0 the whole item is empty, date included, so a visit without complications files nothing for
    // them.
    EXPECT_EQ(complicationItem({100, QDate(2026, 12, 19), s("Thrombotic event^C:DVT^")}),
              s("100|12/19/26^Thrombotic event^C:DVT^"));
    EXPECT_EQ(complicationItem({0, QDate(2026, 12, 19), QString()}), QString());

    // The same sentence is shown in two situations that differ in caption and icon: information
    // when filing alone, a warning on completion. The two must not be merged into one message.
    EXPECT_EQ(
        nothingToFileAloneMessage(),
        (AppMessage {s("Nothing to file."), s("No Changes Made"), MB_OK | MB_ICONINFORMATION}));
    EXPECT_EQ(nothingToFileOnCompletionMessage(),
              (AppMessage {s("Nothing to file."), s("No Changes"), MB_OK | MB_ICONWARNING}));
    EXPECT_EQ(fileComplicationsOnlyQuestion(),
              (AppMessage {s("This will file JUST the complications report and exit.\r\nNo other "
                             "information will be saved."),
                           s("File Complications Only"), MB_OKCANCEL | MB_ICONINFORMATION}));
}

} // namespace
