// The utilities page in the window: the locked-record list and the release of a chart,
// and what the user sees when the server fails under those buttons.
#include "app/reports/fraUtilities.h"
#include "app/reports/unlockrecord.h"
#include "app/shell/speaker.h"
#include "broker/rpccall.h"
#include "common/screenreader.h"
#include "controls/qxcombobox.h"
#include "controls/qxlistbox.h"
#include "controls/tabtext.h"
#include "corvane_rig.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace corvane_test;
using Reply = ScriptedServer::Reply;

TEST(UnlockRecord, ListsLockedRecordsAndReleasesTheChosenOne)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 GETPT"), {s("501^SMITH,ANN^1234"), s("502^BROWN,BOB^5678")});
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    TfraUtilities *u = child<TfraUtilities>(form.get(), "tsSTAT");
    form->show();
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(u);
    EXPECT_FALSE(child<QFrame>(u, "pnlPtLookUp")->isVisible());

    // With a screen reader the list speaks its hint when entered, on its first item.
    cvn::setScreenReaderProbes({{}, {}, []() { return true; }});
    QStringList spoken;
    cvn::setSpeaker([&spoken](const QString &text) { spoken.append(text); });
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    child<QPushButton>(u, "btnUnlock")->click();
    EXPECT_TRUE(child<QFrame>(u, "pnlPtLookUp")->isVisible());
    EXPECT_EQ(child<TQXComboBox>(u, "qxbxPTlU")->items().count(), 2);
    // Both columns show: the last four digits end inside the list, under their caption.
    TQXComboBox *list = child<TQXComboBox>(u, "qxbxPTlU");
    const QFontMetrics fm = list->fontMetrics();
    const int ssnColumn = cvn::tabStopPixels({5, 45}, false, fm).value(1);
    EXPECT_LE(ssnColumn + fm.horizontalAdvance(s("0000")), list->listBox()->viewport()->width());
    EXPECT_TRUE(u->rect().contains(child<QFrame>(u, "pnlPtLookUp")->geometry()));
    EXPECT_EQ(child<QLabel>(u, "lblLast4")->x(), list->x() + ssnColumn);
    EXPECT_TRUE(waitUntil([&spoken]() { return !spoken.isEmpty(); }));
    EXPECT_EQ(spoken.value(0), cvn::lockedPatientListSpokenHint());
    EXPECT_EQ(child<TQXComboBox>(u, "qxbxPTlU")->itemIndex(), 0);
    cvn::setSpeaker({});
    cvn::setScreenReaderProbes({});

    // Nothing chosen: nothing is released.
    child<TQXComboBox>(u, "qxbxPTlU")->setItemIndex(-1);
    child<QPushButton>(u, "btnUnlockRec")->click();
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 0);

    const int smith = static_cast<int>(
        child<TQXComboBox>(u, "qxbxPTlU")->items().toStringList().indexOf(s("501^SMITH,ANN^1234")));
    child<TQXComboBox>(u, "qxbxPTlU")->setItemIndex(smith);
    child<QPushButton>(u, "btnUnlockRec")->click();
    EXPECT_EQ(rig.parametersOf(s("QXKT1 UNLOCK")), QStringList {s("501")});
    EXPECT_FALSE(child<QFrame>(u, "pnlPtLookUp")->isVisible());

    child<QPushButton>(u, "btnUnlock")->click();
    child<QPushButton>(u, "btnCancelUnlock")->click();
    EXPECT_FALSE(child<QFrame>(u, "pnlPtLookUp")->isVisible());
    EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), 1);
    EXPECT_EQ(rig.calls().count(s("QXKT1 GETPT")), 2);
}

// A chart its holder is still working on stays locked: the user is told who holds it and the
// list stays open.
TEST(UnlockRecord, ARefusedReleaseIsToldAndTheListStaysOpen)
{
    CorvaneRig rig;
    rig.server.answer(s("QXKT1 GETPT"), {s("501^SMITH,ANN^1234")});
    rig.server.answer(s("QXKT1 UNLOCK"), {s("0^in use by DEMO,NURSE")});
    ScriptedMessageBoxes boxes;
    std::unique_ptr<TfrmCorvane> form = rig.start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *page = child<TfraUtilities>(form.get(), "tsSTAT");
    child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page);
    child<QPushButton>(page, "btnUnlock")->click();
    child<TQXComboBox>(page, "qxbxPTlU")->setItemIndex(0);
    boxes.expect(s("Chart for SMITH,ANN was not unlocked; in use by DEMO,NURSE."));
    child<QPushButton>(page, "btnUnlockRec")->click();
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(child<QFrame>(page, "pnlPtLookUp")->isVisible());
    rig.server.answer(s("QXKT1 UNLOCK"), {s("1")});
    form->close();
}

// A failing server call under a button: the user is told, nothing crashes, and the page is
// as it was; a lost connection ends the run in order (no chart call on a dead connection).
TEST(UnlockRecord, AFailingServerLeavesThePageAsItWas)
{
    for (const CallFailure &c : kCallFailures) {
        SCOPED_TRACE(c.name);
        CorvaneRig rig;
        rig.server.answer(s("QXKT1 GETPT"), c.reply({s("501^SMITH,ANN^1234")}));
        ScriptedMessageBoxes boxes;
        std::unique_ptr<TfrmCorvane> form = rig.start();
        ASSERT_FALSE(form->startupEnded());
        CorvaneRig::showWithShortLimit(*form);
        auto *page = child<TfraUtilities>(form.get(), "tsSTAT");
        child<QTabWidget>(form.get(), "pcMain")->setCurrentWidget(page);
        rig.server.clearRequests();

        boxes.expect(s(c.text));
        child<QPushButton>(page, "btnUnlock")->click();

        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].caption, s(c.caption));
        EXPECT_FALSE(child<QFrame>(page, "pnlPtLookUp")->isVisible());
        EXPECT_EQ(form->isVisible(), !c.ends);
        // The chart is released at close while the connection lets it be sent (after a
        // time-out, once the late answer is in and can be set aside).
        QTest::qWait(500);
        form->close();
        EXPECT_EQ(rig.calls().count(s("QXKT1 UNLOCK")), c.ends ? 0 : 1);
    }
}

} // namespace
