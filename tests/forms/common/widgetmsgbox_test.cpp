/*
 * Drives real QMessageBox windows through ShowMsgBox and checks how the MB_ flags choose buttons,
 * icon and default, and which ID comes back. ShowMsgBox blocks until the box is answered, so a
 * test first arms a whenModal driver; its callback runs while the box is up, inspects it and
 * answers it, and the checks on the answer follow. The presenter behind ShowMsgBox is shared
 * state, so the fixture swaps its own in and puts the earlier one back. One further test makes the
 * driver itself fail on purpose.
 */
#include "common/widgetmsgbox.h"
#include "modal_driver.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class WidgetMessageBoxTest : public ::testing::Test
{
protected:
    // The call hands back the presenter it replaces, which is kept so that TearDown can reinstate
    // it.
    void SetUp() override { m_previous = cvn::setMessageBoxPresenter(&m_presenter); }
    void TearDown() override { cvn::setMessageBoxPresenter(m_previous); }

private:
    // Installed by address, so TearDown has to take it out before the fixture is destroyed;
    // otherwise the program would keep a pointer to a dead object.
    cvn::WidgetMessageBoxPresenter m_presenter;
    cvn::MessageBoxPresenter *m_previous = nullptr;
};

using SB = QMessageBox::StandardButton;

// The control of the box that has the keyboard focus, where the user's keys go.
QWidget *focusIn(QWidget *box)
{
    // There is no dependable focus widget until the window is active, hence the wait. EXPECT is
    // used because the ASSERT macros only compile in functions that return void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(box));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr);
    // Falling back to the box gives the caller a valid target for its key even after the failed
    // check above.
    return focus ? focus : box;
}

TEST_F(WidgetMessageBoxTest, FlagsChooseButtonsIconDefaultAndTheAnswer)
{
    enum Press { Click, Enter, Escape };
    const struct
    {
        // One row is one box. For Enter and Escape, clicked is NoButton because the key goes to
        // the focused control. Example: MB_YESNO with MB_DEFBUTTON2 makes No the default, Return
        // presses it and the answer is IDNO.
        unsigned flags;
        QMessageBox::StandardButtons buttons;
        SB defaultButton;
        QMessageBox::Icon icon;
        Press press;
        SB clicked;
        int answer;
    } cases[] = {
        {MB_OK, SB::Ok, SB::Ok, QMessageBox::NoIcon, Click, SB::Ok, IDOK},
        {MB_OK | MB_ICONERROR, SB::Ok, SB::Ok, QMessageBox::Critical, Escape, SB::NoButton, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, SB::Ok | SB::Cancel, SB::Cancel,
         QMessageBox::Question, Click, SB::Ok, IDOK},
        {MB_OKCANCEL, SB::Ok | SB::Cancel, SB::Ok, QMessageBox::NoIcon, Escape, SB::NoButton,
         IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3, SB::Abort | SB::Retry | SB::Ignore,
         SB::Ignore, QMessageBox::Critical, Click, SB::Retry, IDRETRY},
        {MB_ABORTRETRYIGNORE, SB::Abort | SB::Retry | SB::Ignore, SB::Abort, QMessageBox::NoIcon,
         Click, SB::Abort, IDABORT},
        {MB_YESNOCANCEL | MB_ICONWARNING, SB::Yes | SB::No | SB::Cancel, SB::Yes,
         QMessageBox::Warning, Click, SB::Cancel, IDCANCEL},
        {MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2, SB::Yes | SB::No, SB::No,
         QMessageBox::Information, Enter, SB::NoButton, IDNO},
        {MB_YESNO | MB_ICONQUESTION, SB::Yes | SB::No, SB::Yes, QMessageBox::Question, Click,
         SB::Yes, IDYES},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, SB::Retry | SB::Cancel, SB::Cancel, QMessageBox::NoIcon,
         Enter, SB::NoButton, IDCANCEL},
        {MB_RETRYCANCEL, SB::Retry | SB::Cancel, SB::Retry, QMessageBox::NoIcon, Click, SB::Retry,
         IDRETRY},
    };
    // The markup is deliberate: the box has to show the tags as typed, which is why the callback
    // also asks for Qt::PlainText. With automatic detection Qt would take this string for rich
    // text.
    const QString text = QStringLiteral("Dose <b>above</b> the maximum?");
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        // Runs inside the modal loop of ShowMsgBox below. It captures the row and the text by
        // reference, which works because both outlive the driver of this round.
        auto driver = cvn::test::whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // A failed ASSERT leaves only this callback, not the test, so the box is then still
            // open and it falls to the driver to close it.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Dosing"));
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->icon(), c.icon);
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
            EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
            // A click names its button, while a key goes to whatever has the focus. The Enter rows
            // therefore also prove that the default button holds the focus when the box opens.
            if (c.press == Click)
                box->button(c.clicked)->click();
            else
                QTest::keyClick(focusIn(box), c.press == Enter ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(ShowMsgBox(text, QStringLiteral("Dosing"), c.flags), c.answer);
        // Shows that the callback was really called; without it, the checks inside could be
        // skipped unnoticed.
        EXPECT_TRUE(driver->ran());
    }
}

// What the window system does when the user clicks the title bar's close box.
void clickCloseBox(QWidget *window)
{
    // Qt marks events that come from the window system as spontaneous, and a plain QCloseEvent is
    // not. The flag is protected, so the QtTest helper sets it.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // Sent to the QWindow rather than the widget, so that it takes the route of a real close
    // request. sendEvent handles the event before it returns, so one on the stack is enough.
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// Escape (typed into the focused button) and the window's close box answer a box that has
// Cancel, or OK alone; a question without Cancel stays until a button answers it, since a
// "No" there can be as final as deleting a note.
TEST_F(WidgetMessageBoxTest, OnlyABoxWithCancelOrOkAloneCanBeEscapedOrClosed)
{
    enum Way { Escape, CloseBox, ProgramCloses };
    // The two answers differ for a box without Cancel: the keys and the close box do nothing
    // there, but a close by the program gives the default button. MB_YESNO thus closes as IDYES,
    // and with MB_DEFBUTTON2 as IDNO.
    const struct
    {
        unsigned flags;
        int escaped; // the answer of Escape or the close box; 0: they do nothing
        int closed; // the answer when the program closes the box
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, IDCANCEL, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, 0, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, 0, IDNO},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, 0, IDABORT},
    };
    for (const auto &c : cases) {
        for (const Way way : {Escape, CloseBox, ProgramCloses}) {
            SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " way " << way);
            // Both are filled in by the callback and checked after ShowMsgBox has returned, so
            // they are declared before the driver that refers to them.
            bool stayed = false;
            bool closeBox = true;
            auto driver = cvn::test::whenModal([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                ASSERT_NE(box, nullptr);
                closeBox = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
                if (way == Escape)
                    QTest::keyClick(focusIn(box), Qt::Key_Escape);
                else if (way == CloseBox)
                    clickCloseBox(box);
                else
                    box->close();
                // Still visible means that the key or close request was refused. The box then has
                // to be answered by a button, or ShowMsgBox would go on waiting: No where there is
                // one, otherwise Ignore. button() returns null for a button the box lacks.
                stayed = box->isVisible();
                if (stayed)
                    box->button(SB::No) ? box->button(SB::No)->click()
                                        : box->button(SB::Ignore)->click();
            });
            const int answer = ShowMsgBox(QStringLiteral("File Progress Note?"),
                                          QStringLiteral("Confirm"), c.flags);
            EXPECT_TRUE(driver->ran());
            // The title bar offers its close button exactly where Escape gives an answer, so the
            // user never sees one that does nothing.
            EXPECT_EQ(closeBox, c.escaped != 0);
            // A close by the program succeeds with every set of flags, so these rounds use their
            // own column and leave out the checks on escaping.
            if (way == ProgramCloses) {
                EXPECT_FALSE(stayed);
                EXPECT_EQ(answer, c.closed);
                continue;
            }
            EXPECT_EQ(stayed, c.escaped == 0);
            if (c.escaped != 0)
                EXPECT_EQ(answer, c.escaped);
            else
                EXPECT_TRUE(answer == IDNO || answer == IDIGNORE) << answer;
        }
    }
}

TEST_F(WidgetMessageBoxTest, InstalledPresenterShowsTheBox)
{
    // This is the fixture's presenter. It is put back at the end because
    // installWidgetMessageBoxes() replaces it.
    cvn::MessageBoxPresenter *before = cvn::messageBoxPresenter();
    cvn::installWidgetMessageBoxes();
    auto driver = cvn::test::whenModal([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        box->button(SB::No)->click();
    });
    EXPECT_EQ(ShowMsgBox(QStringLiteral("Save?"), QStringLiteral("Exit"), MB_YESNO), IDNO);
    cvn::setMessageBoxPresenter(before);
}

TEST(ModalDriverTest, FailsWhenNoWindowAppearsOrTheWindowIsLeftOpen)
{
    // The macro passes only if the block raises exactly one non-fatal failure containing the given
    // text. Here no window is opened, so the wait runs out after the short limit of 50.
    EXPECT_NONFATAL_FAILURE(
        {
            auto driver = cvn::test::whenModal([](QWidget *) {}, 50);
            driver->waitUntilRan();
        },
        "no modal window appeared");
    // Here a window does appear, but the callback leaves it open. exec() can return only because
    // the driver closes the box, and that has to be reported as a failure.
    EXPECT_NONFATAL_FAILURE(
        {
            auto driver = cvn::test::whenModal([](QWidget *) {}, 50);
            QMessageBox box;
            box.setText(QStringLiteral("left open"));
            box.exec(); // closed by the driver after the time allowed
        },
        "left open");
}

} // namespace

namespace {

// A screen reader announces a box as an alert with its caption and reads its text; the
// focus is on the default button.
TEST_F(WidgetMessageBoxTest, BoxIsAnAlertNamedByItsCaptionAndReadByItsText)
{
    // The accessible node belongs to the box, so its answers are copied out while the box is up
    // and compared after it has gone.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString text;
    QString focusName;
    auto driver = cvn::test::whenModal([&](QWidget *box) {
        QWidget *focus = focusIn(box);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
        role = node->role();
        name = node->text(QAccessible::Name);
        // The message may be exposed as the value or as the description; joining the two lets the
        // check below accept either.
        text = node->text(QAccessible::Value) + u'|' + node->text(QAccessible::Description);
        focusName = QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
        // Comes last because it ends the box: Return presses the focused Yes button, which is why
        // IDYES is expected.
        QTest::keyClick(focus, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMsgBox(QStringLiteral("Please complete all fields"),
                         QStringLiteral("Incomplete Record"), MB_YESNO | MB_ICONWARNING),
              IDYES);
    EXPECT_TRUE(driver->ran());
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, QStringLiteral("Incomplete Record"));
    EXPECT_TRUE(text.contains(QStringLiteral("Please complete all fields"))) << qPrintable(text);
    EXPECT_EQ(focusName, QStringLiteral("Yes"));
}

} // namespace
