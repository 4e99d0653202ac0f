// The window used with the keyboard alone: the header's fields in tab order, the menus by
// their mnemonics, the About box closed with Enter, the program left with Alt+F, X.
#include "app/flowsheet/fraFlowsheet.h"
#include "app/record/fraHeader.h"
#include "app/reports/fraUtilities.h"
#include "controls/qxcombobox.h"
#include "corvane_rig.h"
#include "modal_driver.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;

// Opens a menu of the menu bar with Alt and its letter, then picks an item by its letter.
void menuKeys(QWidget *window, Qt::Key menu, Qt::Key item)
{
    QTest::keyClick(window, menu, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([]() { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), item);
}

TEST(Keyboard, TheWindowWorksWithoutAMouse)
{
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TfraHeader *h = child<TfraHeader>(form.get(), "pnlTop");

    child<TQXComboBox>(h, "cbxSite")->editBox()->setFocus();
    ASSERT_TRUE(
        waitUntil([h]() { return child<TQXComboBox>(h, "cbxSite")->editBox()->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(
        waitUntil([h]() { return child<TQXComboBox>(h, "cbxIndic")->editBox()->hasFocus(); }));
    // Down arrow picks the first indication; the code follows.
    QTest::keyClick(child<TQXComboBox>(h, "cbxIndic")->editBox(), Qt::Key_Down);
    EXPECT_EQ(child<QLineEdit>(h, "edtICD9")->text(), s("I48.91"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(waitUntil([h]() { return child<QComboBox>(h, "cbxINRGoal")->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), s("2.0-3.0"));
    EXPECT_EQ(child<QComboBox>(h, "cbxINRGoal")->currentText(), s("2.0-3.0"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    menuKeys(form.get(), Qt::Key_V, Qt::Key_F);
    EXPECT_TRUE(waitUntil([&form]() {
        return child<QTabWidget>(form.get(), "pcMain")->currentWidget()
            == child<TfraFlowsheet>(form.get(), "tsFlow");
    }));
    menuKeys(form.get(), Qt::Key_V, Qt::Key_U);
    EXPECT_TRUE(waitUntil([&form]() {
        return child<QTabWidget>(form.get(), "pcMain")->currentWidget()
            == child<TfraUtilities>(form.get(), "tsSTAT");
    }));

    QString about;
    {
        auto driver = cvn::test::whenModal([&about](QWidget *w) {
            about = w->windowTitle();
            QTest::keyClick(w, Qt::Key_Return);
        });
        menuKeys(form.get(), Qt::Key_H, Qt::Key_A);
        EXPECT_TRUE(driver->waitUntilRan());
    }
    EXPECT_EQ(about, s("About Corvane"));
    // The offscreen platform does not hand the activation back by itself.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Leaving the Utilities page, where Alt+F is first the 45-day load's "&Find".
    menuKeys(form.get(), Qt::Key_V, Qt::Key_D);
    menuKeys(form.get(), Qt::Key_F, Qt::Key_X);
    EXPECT_TRUE(waitUntil([&form]() { return !form->isVisible(); }));
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
}

// A page button sharing a menu title's letter (Flowsheet "&Edit", Utilities "&Find") is
// pressed by it every time while its page shows; elsewhere the letter opens the menu.
TEST(Keyboard, APageButtonTakesTheLetterItSharesWithAMenu)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 FLOWTT"), {s("2,2|10/1/26^12^2.4^QNMC^5^35^^Phone^^NURSE,ANN")});
    ScriptedMessageBoxes boxes;
    // What the buttons do is not looked at here, only that they are pressed.
    boxes.allowUnexpected();
    std::unique_ptr<TfrmCorvane> form = rig.start();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *pages = child<QTabWidget>(form.get(), "pcMain");
    const struct
    {
        const char *page;
        const char *button;
        Qt::Key key;
        const char *menu;
    } shared[] = {
        {"tsFlow", "btnEdit", Qt::Key_E, "mnuEdit"},
        {"tsSTAT", "btnTWeek", Qt::Key_F, "mnuFile"},
    };
    for (const auto &c : shared) {
        SCOPED_TRACE(c.button);
        pages->setCurrentWidget(child<QWidget>(form.get(), c.page));
        auto *button = child<QPushButton>(form.get(), c.button);
        ASSERT_TRUE(button->isEnabled());
        // Its caption is the same before and after (btnEdit toggles): the spy counts presses.
        QSignalSpy pressed(button, &QPushButton::clicked);
        for (int press = 1; press <= 2; ++press) {
            const QString caption = button->text();
            QTest::keyClick(form->windowHandle(), c.key, Qt::AltModifier);
            EXPECT_TRUE(waitUntil([&]() { return pressed.count() == press; })) << press;
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            if (button->text() != caption)
                break;
        }
        // Another page: the menu opens.
        pages->setCurrentWidget(child<QWidget>(form.get(), "tsDem"));
        QTest::keyClick(form->windowHandle(), c.key, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&]() {
            return QApplication::activePopupWidget()
                && QApplication::activePopupWidget()->objectName() == s(c.menu);
        }));
        if (QWidget *menu = QApplication::activePopupWidget())
            QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([]() { return QApplication::activePopupWidget() == nullptr; }));
    }
}

} // namespace
