// The call-log viewer driven offscreen, over a log filled by calls to the scripted server.
#include "accessible_checks.h"
#include "broker/registry.h"
#include "broker/rpccall.h"
#include "broker/ui/fRpcConfig.h"
#include "broker/ui/fxBroker.h"
#include "common/formscaling.h"
#include "common/screenreader.h"
#include "controls/qn508accessibilitymanager.h"
#include "layout_checks.h"
#include "modal_driver.h"
#include "msgbox_responder.h"
#include "scripted_server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using Reply = ScriptedServer::Reply;

const QString kContext = QStringLiteral("QXKT ANTICOAGULATION CONTEXT");

// The call layer is reached through free functions and one shared broker, so its state outlives a
// test. Each test therefore gets its own registry directory and scripted server, and TearDown
// resets what is shared.
class CallViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QTemporaryDir reports a failed creation only through isValid(). A fatal failure in SetUp
        // keeps the test body from running with no usable registry directory.
        ASSERT_TRUE(settings.isValid());
        cvn::setRegistryLocation(settings.path());
        server.useStandardSignon();
        server.answer(QStringLiteral("QXKT PING"), QStringList {QStringLiteral("pong")});
    }
    void TearDown() override
    {
        // All three resets run before the members are destroyed, so the call layer is reset while
        // the scripted server and the settings directory still exist.
        cvn::setServerChooser({});
        cvn::resetCallLayer();
        cvn::setRegistryLocation(QString());
    }

    // Signs on to the scripted server at the port it reports at run time. The codes must be on the
    // shared broker before ConnectToServer uses it. The function returns void because gtest's
    // ASSERT macros need that.
    void connect()
    {
        RPCResults();
        SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
        ASSERT_TRUE(ConnectToServer(kContext,
                                    {QStringLiteral("S=127.0.0.1"),
                                     QStringLiteral("P=") + QString::number(server.port())}));
    }
    // findChild gives null both for a missing name and for a control of another type, so changing
    // a control's class fails here too. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value; the streamed name tells which control failed.
    template<typename T>
    static T *child(QWidget &form, const char *name)
    {
        T *w = form.findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    static QString callId(QWidget &form) { return child<QLabel>(form, "lblCallID")->text(); }
    // toPlainText separates lines with "\n", which the expected texts below rely on.
    static QString shown(QWidget &form) { return child<QTextEdit>(form, "memData")->toPlainText(); }

    QTemporaryDir settings;
    ScriptedServer server;
};

TEST_F(CallViewerTest, AnEmptyLogShowsNothingAndCallIdZero)
{
    // Set before the form is built, because the form takes its starting count from the limit.
    SetRPCLogLimit(50);
    TfrmBroker form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Broker Calls"));
    EXPECT_EQ(form.size(), QSize(427, 273));
    EXPECT_EQ(child<QSpinBox>(form, "udMax")->value(), 50);
    EXPECT_EQ(child<QSpinBox>(form, "udMax")->minimum(), 1);
    EXPECT_EQ(child<QLineEdit>(form, "txtMaxCalls")->text(), QStringLiteral("50"));
    EXPECT_TRUE(child<QTextEdit>(form, "memData")->isReadOnly());
    EXPECT_EQ(child<QTextEdit>(form, "memData")->lineWrapMode(), QTextEdit::NoWrap);

    form.showNewest();
    EXPECT_EQ(callId(form), QStringLiteral("Last Call Minus: 0"));
    EXPECT_TRUE(shown(form).isEmpty());
    // With no calls to walk, neither button may move the number off 0 or bring up text.
    child<QPushButton>(form, "cmdPrev")->click();
    child<QPushButton>(form, "cmdNext")->click();
    EXPECT_EQ(callId(form), QStringLiteral("Last Call Minus: 0"));
    EXPECT_TRUE(shown(form).isEmpty());
}

TEST_F(CallViewerTest, EveryControlIsWholeAtTheDesignSizeAndFittedToTheFont)
{
    const QStringList controls {u"lblMaxCalls"_qs, u"udMax"_qs,   u"txtMaxCalls"_qs,
                                u"lblCallID"_qs,   u"btnRLT"_qs,  u"cmdPrev"_qs,
                                u"cmdNext"_qs,     u"memData"_qs, u"btnClose"_qs};
    TfrmBroker form;
    form.showNewest();
    cvn::test::checkWindowLayout(form, u"callviewer"_qs, controls);
    // A second form is fitted instead of the first, so the design size and the fitted size are
    // each checked from a fresh start, under separate names.
    TfrmBroker fitted;
    FitFormToFont(&fitted);
    fitted.showNewest();
    cvn::test::checkWindowLayout(fitted, u"callviewer-fitted"_qs, controls);
}

TEST_F(CallViewerTest, PrevAndNextWalkTheLogWithinItsEnds)
{
    connect();
    // Each call carries its own number as its parameter, so the text shown tells which call it is:
    // 3 is the newest, 1 the oldest.
    for (int i = 1; i <= 3; ++i)
        CallRPC(QStringLiteral("QXKT PING"), {i});
    TfrmBroker form;
    form.showNewest();
    auto *prev = child<QPushButton>(form, "cmdPrev");
    auto *next = child<QPushButton>(form, "cmdNext");
    auto *memo = child<QTextEdit>(form, "memData");

    // The null button checks the state straight after showNewest. The repeated {prev, 2} and
    // {next, 0} click once more at each end, where the position must stay put.
    const struct
    {
        QPushButton *button;
        int minus;
    } steps[] = {{nullptr, 0}, {prev, 1}, {prev, 2}, {prev, 2}, {next, 1}, {next, 0}, {next, 0}};
    for (const auto &s : steps) {
        if (s.button)
            s.button->click();
        EXPECT_EQ(callId(form), QStringLiteral("Last Call Minus: ") + QString::number(s.minus));
        const QString text = shown(form);
        EXPECT_TRUE(text.startsWith(QStringLiteral("QXKT PING\nRan at:"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("\nRun time:")));
        // Ties the label to the text: at "Last Call Minus: 2" the parameter must be 3 - 2 = 1, the
        // first call made.
        EXPECT_TRUE(text.contains(QStringLiteral("literal\t") + QString::number(3 - s.minus)))
            << qPrintable(text);
        // The cursor must be back at the start after every step, so a newly shown call is read
        // from its top.
        EXPECT_EQ(memo->textCursor().position(), 0);
    }
}

TEST_F(CallViewerTest, ClosingStoresTheCallsRetained)
{
    // Text that is no number, empty text included, stores 5. Numbers below 1 are not stored, so
    // "0" and "-4" leave the 40 set at the top of each pass.
    const struct
    {
        const char *text;
        int limit;
    } cases[] = {{"7", 7}, {"abc", 5}, {"", 5}, {"0", 40}, {"-4", 40}, {"12", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Set afresh for each case. Without it, the 5 left by the empty text would still be there
        // when "0" is tried, and a limit left alone could not be told from a stored one.
        SetRPCLogLimit(40);
        TfrmBroker form;
        form.show();
        // setText accepts text that a validator would stop a user from typing, so even "abc"
        // reaches the closing code.
        child<QLineEdit>(form, "txtMaxCalls")->setText(QLatin1String(c.text));
        child<QPushButton>(form, "btnClose")->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(RPCLogLimit(), c.limit);
    }
}

// Esc closes the form, on its way up, whichever of its controls has the focus.
TEST_F(CallViewerTest, EscReleasedInAnyControlClosesTheForm)
{
    for (const char *name : {"txtMaxCalls", "memData", "cmdNext", "btnClose"}) {
        SCOPED_TRACE(name);
        SetRPCLogLimit(40);
        TfrmBroker form;
        form.show();
        form.activateWindow();
        // Qt gives a widget the application's focus only while its window is active, so setFocus
        // below has to wait for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Differs from the limit of 40, so the last check shows that leaving by Esc stores the
        // count just as Close does.
        child<QLineEdit>(form, "txtMaxCalls")->setText(QStringLiteral("9"));
        child<QWidget>(form, name)->setFocus();
        // The keys go to the widget that really has the focus, which may differ from the named
        // one: a spin box's edit hands its focus on to the spin box.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Press and release are sent apart because only the release may close the form; a single
        // keyClick could not show which of them did it.
        QTest::keyPress(focus, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        QTest::keyRelease(focus, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(RPCLogLimit(), 9);
    }
}

// What a keyboard and screen-reader user meets: every reachable control named, the Tab cycle,
// and Enter on the focused Close closes.
TEST_F(CallViewerTest, EveryControlIsNamedAndTabWalksThemRound)
{
    TfrmBroker form;
    // The test attaches no manager itself, so the form has to bring its own.
    EXPECT_NE(TQN508AccessibilityManager::of(&form), nullptr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(cvn::test::unnamedNodes(&form), QStringList());
    QWidget *first = child<QWidget>(form, "txtMaxCalls");
    // The count's edit is the spin box's own: the cycle comes round to the spin box.
    EXPECT_EQ(cvn::test::tabCycle(first, 6),
              (QStringList {QStringLiteral("btnRLT"), QStringLiteral("cmdPrev"),
                            QStringLiteral("cmdNext"), QStringLiteral("memData"),
                            QStringLiteral("btnClose"), QStringLiteral("udMax")}));
    // The six Tabs ended on the spin box, so the focus is moved to Close before Enter is sent.
    child<QWidget>(form, "btnClose")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CallViewerTest, ShowCallLogIsModalAndShowsTheNewestCall)
{
    connect();
    CallRPC(QStringLiteral("QXKT PING"), {QStringLiteral("newest")});
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader);
        // The first two probes find nothing, so the third alone decides whether a screen reader
        // counts as running, whatever runs on the test machine.
        cvn::setScreenReaderProbes({[](cvn::ProcessDetail) { return QList<cvn::ProcessEntry> {}; },
                                    [] { return QStringList {}; }, [reader] { return reader; }});
        // These are filled while the form is open and checked once ShowCallLog has returned, so
        // they must live outside the lambda.
        QString seen;
        Qt::FocusPolicy focus = Qt::NoFocus;
        QString unnamed;
        QString memName;
        // Set up before ShowCallLog, which does not return until the form closes; the lambda does
        // its work in between.
        auto driver = cvn::test::whenModal([&](QWidget *w) {
            ASSERT_TRUE(qobject_cast<TfrmBroker *>(w));
            auto *callId = w->findChild<QLabel *>(QStringLiteral("lblCallID"));
            seen = callId->text() + u'|'
                + w->findChild<QTextEdit *>(QStringLiteral("memData"))->toPlainText();
            focus = callId->focusPolicy();
            // Every control a screen reader's user meets has a name, the call's text too.
            unnamed = cvn::test::unnamedNodes(w).join(u',');
            memName = QAccessible::queryAccessibleInterface(
                          w->findChild<QTextEdit *>(QStringLiteral("memData")))
                          ->text(QAccessible::Name);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // Closes the form, which lets ShowCallLog return.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        ShowCallLog();
        // Needed because an empty list of unnamed controls would also pass if the lambda had never
        // run.
        EXPECT_TRUE(driver->ran());
        EXPECT_TRUE(seen.startsWith(QStringLiteral("Last Call Minus: 0|QXKT PING")))
            << qPrintable(seen);
        EXPECT_TRUE(seen.contains(QStringLiteral("literal\tnewest")));
        // The call number is reached with Tab only by screen-reader users.
        EXPECT_EQ(focus & Qt::TabFocus, reader ? Qt::TabFocus : Qt::NoFocus);
        EXPECT_EQ(memName, QStringLiteral("Logged call"));
        EXPECT_EQ(unnamed, QString());
    }
    // TearDown does not touch the probes, so they are put back here, or later tests would still
    // see a running screen reader.
    cvn::setScreenReaderProbes({});
}

TEST_F(CallViewerTest, RelativeLapsedTime)
{
    connect();
    for (const bool programmer : {false, true}) {
        SCOPED_TRACE(programmer);
        // The answer changes with each pass and is in place before the click, since the button
        // asks the server.
        server.answer(QStringLiteral("QXWU HASKEY"),
                      QStringList {programmer ? QStringLiteral("1") : QStringLiteral("0")});
        TfrmBroker form;
        ScriptedMessageBoxes boxes;
        // Without the key the user gets the surprised message first and still sees the time after
        // it, so two boxes are expected instead of one.
        if (!programmer)
            boxes.expect(QStringLiteral("How'd you get in here, anyway?!"));
        boxes.expect(QStringLiteral("Lapsed time (milliseconds) = "));
        child<QPushButton>(form, "btnRLT")->click();
        // Fatal, because first() and last() below need a list that is not empty.
        ASSERT_EQ(boxes.shown().size(), programmer ? 1 : 2);
        if (!programmer) {
            EXPECT_EQ(boxes.shown().first().caption, QStringLiteral("It's a Miracle!"));
        }
        const auto &last = boxes.shown().last();
        EXPECT_EQ(last.caption, QStringLiteral("NOTE: Strictly relative indicator:"));
        // The time differs from run to run, so only its form is checked: "= 12." passes, while "=
        // 1.5." and "= -3." do not.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Lapsed time \(milliseconds\) = \d+\.$)"))
                        .match(last.text)
                        .hasMatch())
            << qPrintable(last.text);
        EXPECT_EQ(server.requestsOf(QStringLiteral("QXWU HASKEY")).last().literal(0),
                  QStringLiteral("PBPROGMODE"));
    }
}

TEST_F(CallViewerTest, TheInstalledServerListIsAskedWhenTheCommandLineNamesNoServer)
{
    WriteRegData(RegRoot::CurrentUser, kServersKey,
                 QStringLiteral("127.0.0.1,") + QString::number(server.port()), QString());
    cvn::installCallLayerWindows();
    RPCResults();
    SharedBroker()->AccessVerifyCodes = QStringLiteral("DEMO1;DEMO1!!");
    // One known server is taken without showing the window.
    EXPECT_TRUE(ConnectToServer(kContext, {}));
    EXPECT_EQ(SharedBroker()->ListenerPort(), server.port());
    // setServerChooser hands back the chooser it replaces, so clearing it is also how the test
    // gets hold of the installed one.
    const cvn::ServerChooser installed = cvn::setServerChooser({});
    using Chooser = int (*)(QString &, QString &, QString &);
    // target() gives null unless the stored callable is exactly this function pointer type, so the
    // check must come before the pointer is read. A lambda wrapped around GetServerInfo would fail
    // here.
    ASSERT_TRUE(installed.target<Chooser>());
    EXPECT_EQ(*installed.target<Chooser>(), &GetServerInfo);
}

} // namespace
