// The Exit page of a started main window against the scripted server, for the note tests:
// the record carries an indication and a goal so that a note may be written, and the steps
// press, type and choose as a user does.
#pragma once

#include "common/clock.h"
#include "corvane_rig.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace corvane_test {

inline const QDateTime kExitPageNow(QDate(2026, 12, 22), QTime(9, 30));

// The record with its indication and goal, so that a note may be written.
inline QStringList recordWithIndication()
{
    QStringList heading(21);
    heading[1] = s("2.0-3.0");
    heading[2] = s("ATRIAL FIBRILLATION=I48.91");
    heading[18] = s("0|");
    return {s("^memo"), s("^Falls"), s("^"), heading.join(u'^'), s("^"), s("0^")};
}

struct ExitPage
{
    cvn::FixedClock clock {kExitPageNow};
    CorvaneRig rig;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form;

    // Starts the window on the Exit page; sigCheck is what "QXKT SIGCHECK" answers (whether the
    // user needs a cosigner). The requests of the start are forgotten.
    void start(const char *sigCheck)
    {
        rig.server.answer(s("QXKT1 ACDATA"), recordWithIndication());
        rig.server.answer(s("QXKT SIGCHECK"), {s(sigCheck)});
        rig.server.answer(s("DQM CREATE RECORD"), {s("4711")});
        form = rig.start();
        ASSERT_FALSE(form->startupEnded());
        cvn::test::show(*form);
        showExit();
        rig.server.clearRequests();
    }
    void showExit() const { tabs()->setCurrentWidget(widget("tsExit")); }
    QTabWidget *tabs() const { return child<QTabWidget>(form.get(), "pcMain"); }
    QWidget *widget(const char *name) const { return child<QWidget>(form.get(), name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(form.get(), name); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(form.get(), name); }
    QPlainTextEdit *memo() const { return child<QPlainTextEdit>(form.get(), "memDCnote"); }
    QLineEdit *code() const { return child<QLineEdit>(form.get(), "edtSigDC"); }
    void click(const char *name) const
    {
        QPushButton *b = button(name);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Checks an option with the space key, as a keyboard user does.
    void choose(const char *name) const
    {
        QCheckBox *option = box(name);
        option->setFocus(Qt::TabFocusReason);
        QTest::keyClick(option, Qt::Key_Space);
        ASSERT_TRUE(option->isChecked()) << name;
    }
    // Types into the focused control, through the window.
    void type(const QString &text) const
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    }
    void typeInto(const char *name, const QString &text) const
    {
        widget(name)->setFocus(Qt::TabFocusReason);
        type(text);
    }
    void shoot(const char *name) const
    {
        cvn::test::saveScreenshot(*form, s("corvane-") + s(name) + s(".png"));
    }
};

} // namespace corvane_test
