/*
 * Checks the test helper that answers message boxes from a script, and the answer that belongs to
 * a box's default button. While a ScriptedMessageBoxes object lives, it receives the ShowMsgBox
 * calls: expect announces a box and its answer, and shown records what came.
 */
#include "common/msgbox.h"
#include "msgbox_responder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(MsgBoxTest, ResponderAnswersFromTheScriptAndAddsTopmost)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(QStringLiteral("Save the visit?"), IDNO);
    EXPECT_EQ(ShowMsgBox(QStringLiteral("Save the visit?"), QStringLiteral("Confirm"),
                         MB_YESNO | MB_ICONQUESTION),
              IDNO);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().front().caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes.shown().front().flags, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
}

TEST(MsgBoxTest, ResponderFailsOnAnUnexpectedBox)
{
    // The helper lives inside the macro's statement, where exactly one non-fatal failure with the
    // given text must occur.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            ShowMsgBox(QStringLiteral("surprise"), QStringLiteral("Error"), MB_OK);
        },
        "unexpected message box");
}

TEST(MsgBoxTest, ResponderFailsOnABoxNeverShownOrAWrongText)
{
    // A box that was never shown is noticed when the helper is destroyed, so the object must go
    // out of scope within the statement.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expect(QStringLiteral("never"));
        },
        "never shown");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedMessageBoxes boxes;
            boxes.expect(QStringLiteral("one text"));
            ShowMsgBox(QStringLiteral("another text"), QString(), MB_OK);
        },
        "was expected");
}

TEST(MsgBoxTest, ResponderRestoresThePreviousPresenter)
{
    ScriptedMessageBoxes outer;
    {
        ScriptedMessageBoxes inner;
        inner.expect(QStringLiteral("inner"));
        ShowMsgBox(QStringLiteral("inner"), QString(), MB_OK);
    }
    outer.expect(QStringLiteral("outer"));
    ShowMsgBox(QStringLiteral("outer"), QString(), MB_OK);
    // The box answered by the inner helper must not be counted here.
    EXPECT_EQ(outer.shown().size(), 1);
}

TEST(MsgBoxTest, DefaultAnswerFollowsTheDefaultButton)
{
    EXPECT_EQ(cvn::defaultAnswer(MB_OK), IDOK);
    EXPECT_EQ(cvn::defaultAnswer(MB_YESNO), IDYES);
    EXPECT_EQ(cvn::defaultAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The icon flag is combined with the button bits and must not change the answer.
    EXPECT_EQ(cvn::defaultAnswer(MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONWARNING), IDCANCEL);
    EXPECT_EQ(cvn::defaultAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
}

} // namespace
