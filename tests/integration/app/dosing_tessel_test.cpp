// The dosing area over a real tessel-server on a temporary demo database: the newest visit's
// daily milligrams with their tablets, a strength change typed and cancelled, and a new
// patient's suggested tablet a day.
#include "app/visit/fraDosing.h"
#include "app/visit/fraEnterInfo.h"
#include "corvane_tessel.h"
#include "msgbox_responder.h"
#include "widget_steps.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

using cvn::test::child;
using cvn::test::waitUntil;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList row(QWidget *form, const char *prefix)
{
    QStringList texts;
    for (const char *day : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
        texts << child<QLineEdit>(form, (std::string(prefix) + day).c_str())->text();
    return texts;
}

class DosingTessel : public cvn::test::CorvaneTesselSuite
{
protected:
    // The window shown on the new flow sheet entry.
    std::unique_ptr<TfrmCorvane> shownOnEntry(const char *patient)
    {
        std::unique_ptr<TfrmCorvane> form = shown(patient);
        child<QTabWidget>(form.get(), "pcMain")
            ->setCurrentWidget(child<QWidget>(form.get(), "tsInfo"));
        child<TfraEnterInfo>(form.get(), "tsInfo")->showPage(TfraEnterInfo::Page::NewEntry);
        return form;
    }
};

TEST_F(DosingTessel, TheNewestVisitsScheduleAStrengthChangeAndCancel)
{
    ScriptedMessageBoxes boxes;
    boxes.allowUnexpected(); // the reminder due today
    std::unique_ptr<TfrmCorvane> form = shownOnEntry("D=1002");
    TfraDosing &dosing = child<TfraEnterInfo>(form.get(), "tsInfo")->dosing();
    EXPECT_EQ(row(form.get(), "edtCM"),
              (QStringList {s("2.5"), s("5"), s("5"), s("5"), s("2.5"), s("5"), s("5")}));
    EXPECT_EQ(row(form.get(), "edtCT"),
              (QStringList {s("0.5"), s("1"), s("1"), s("1"), s("0.5"), s("1"), s("1")}));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtTotM")->text(), s("30"));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtTotT")->text(), s("6"));
    EXPECT_EQ(dosing.filedDosing().dailyMgText(), s("2.5|5|5|5|2.5|5|5"));
    EXPECT_EQ(dosing.filedDosing().weeklyMg, s("30"));

    // 2.5 mg tablets typed into the box: twice the tablets, the same milligrams.
    auto *ps = child<QComboBox>(form.get(), "cboPS");
    ps->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([ps]() { return ps->hasFocus(); }));
    ps->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), s("2.5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(row(form.get(), "edtCT"),
              (QStringList {s("1"), s("2"), s("2"), s("2"), s("1"), s("2"), s("2")}));
    EXPECT_EQ(dosing.filedDosing().dailyMgText(), s("2.5|5|5|5|2.5|5|5"));
    EXPECT_EQ(dosing.filedDosing().pillStrength, s("2.5"));

    // A new schedule, then Cancel: the last visit at its strength again.
    QTest::mouseClick(child<QPushButton>(form.get(), "btnDD"), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), s("4"));
    EXPECT_EQ(dosing.filedDosing().dailyMgText(), s("10|5|5|5|2.5|5|5"));
    QTest::mouseClick(child<QPushButton>(form.get(), "btnCanDose"), Qt::LeftButton);
    EXPECT_EQ(dosing.filedDosing().dailyMgText(), s("2.5|5|5|5|2.5|5|5"));
    EXPECT_EQ(ps->currentText(), s("5"));
    EXPECT_EQ(row(form.get(), "edtCT"),
              (QStringList {s("0.5"), s("1"), s("1"), s("1"), s("0.5"), s("1"), s("1")}));
    form->close();
}

TEST_F(DosingTessel, ANewPatientStartsWithATabletADay)
{
    ScriptedMessageBoxes boxes;
    boxes.expect(s("Add patient to file and continue?"), IDYES);
    std::unique_ptr<TfrmCorvane> form = shownOnEntry("D=1003");
    TfraDosing &dosing = child<TfraEnterInfo>(form.get(), "tsInfo")->dosing();
    EXPECT_EQ(row(form.get(), "edtCT"), QStringList(7, s("1")));
    EXPECT_EQ(child<QLineEdit>(form.get(), "edtTotT")->text(), s("7"));
    const float strength = form->runValues().PillStrength;
    EXPECT_GT(strength, 0.0f);
    EXPECT_EQ(dosing.schedule().mg[3], strength);
    // No weekly total is recorded for a new patient until the box is checked.
    EXPECT_EQ(dosing.filedDosing().weeklyMg, s("---"));
    form->close();
}

} // namespace
