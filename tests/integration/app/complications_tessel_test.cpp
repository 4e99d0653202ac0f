// Complications filed alone against a real tessel-server on a temporary demo database: the
// page is filled in by key, "File complication and EXIT" files them and ends the run with
// the chart released, and the next start shows them in the flowsheet under the entry of
// their period. With CORVANE_SCREENSHOT_DIR set, the flowsheet showing them is saved.
#include "app/flowsheet/fraFlowsheet.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

void press(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

class ComplicationsTessel : public cvn::test::CorvaneTesselSuite
{ };

TEST_F(ComplicationsTessel, FiledAloneTheyShowInTheFlowsheetAtTheNextStart)
{
    // A patient of 25 visits no other test of the suite files for; her address is flagged,
    // which each start says.
    const char *patient = "D=1007";
    const QString badAddress = s("Patient has a 'Bad Address Indicator' flag.");
    int entriesBefore = 0;
    {
        ScriptedMessageBoxes boxes;
        boxes.expect(badAddress);
        std::unique_ptr<TfrmCorvane> form = start(patient);
        ASSERT_FALSE(form->startupEnded());
        cvn::test::show(*form);
        entriesBefore = child<TfraFlowsheet>(form.get(), "tsFlow")->flowsheet().FlowEntries.size();
        ASSERT_GT(entriesBefore, 0);
        child<QAction>(form.get(), "Complications1")->trigger();
        child<QCheckBox>(form.get(), "ckbMCH")->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        child<QCheckBox>(form.get(), "ckbTT")->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), s("memMCother"));
        QTest::keyClicks(QApplication::focusWidget(), s("PE, admitted"));
        EXPECT_EQ(form->runValues().ComplicationCode, 101);
        boxes.expect(s("This will file JUST the complications report and exit."), IDOK);
        child<QPushButton>(form.get(), "btnFileC")->click();
        EXPECT_EQ(boxes.shown().size(), 2);
        EXPECT_FALSE(form->isVisible());
        form.reset();
        cvn::resetCallLayer();
    }

    // The next start takes the chart again (it was released) and shows the lines.
    ScriptedMessageBoxes boxes;
    boxes.expect(badAddress);
    std::unique_ptr<TfrmCorvane> form = start(patient);
    ASSERT_FALSE(form->startupEnded());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto *page = child<TfraFlowsheet>(form.get(), "tsFlow");
    const cvn::FlowsheetData &flow = page->flowsheet();
    // No entry was added: the lines went to a visit already on file.
    EXPECT_EQ(flow.FlowEntries.size(), entriesBefore);
    const QStringList expected {s("MB:Resulting in hospitalization"), s("Thrombotic event"),
                                s("C:PE, admitted"),
                                s("         entered: ") + cvn::shortDateText(cvn::today()) + u" -"
                                    + form->runValues().ProviderInitials};
    int row = -1;
    for (int i = 0; i < flow.FlowComplications.size(); ++i) {
        if (flow.FlowComplications.at(i).join(u'\n').contains(expected.join(u'\n')))
            row = i;
    }
    ASSERT_GE(row, 0) << "the filed lines are in no entry";
    // The newest visit (the complication is of today), with the lines after any it had.
    EXPECT_EQ(row, flow.NewestEntryRow);
    EXPECT_EQ(flow.FlowComplications.at(row).mid(flow.FlowComplications.at(row).size() - 4),
              expected);

    auto *pages = child<QTabWidget>(form.get(), "pcMain");
    pages->setCurrentWidget(page);
    auto *grid = child<QTableView>(form.get(), "stgAC");
    EXPECT_EQ(grid->model()->index(row, 4).data().toString(), s(" *"));
    grid->setCurrentIndex(grid->model()->index(row, 4));
    EXPECT_EQ(child<QLabel>(form.get(), "lblFS")->text(), s("Complications Noted:"));
    EXPECT_TRUE(
        child<QPlainTextEdit>(form.get(), "memComm")->toPlainText().endsWith(expected.join(u'\n')));
    cvn::test::saveScreenshot(*form, s("complications-flowsheet.png"));
    form->close();
}

} // namespace
