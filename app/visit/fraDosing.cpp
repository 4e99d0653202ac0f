#include "app/visit/fraDosing.h"

#include "app/shell/visitsession.h"
#include "app/visit/visitwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using cvn::disableAll;
using cvn::named;
using cvn::visitButton;
using cvn::visitField;

namespace {

constexpr const char16_t *kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const char16_t *kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t *kDayCaptions[] = {u"Sun",  u"Mon", u"Tue", u"Wed",
                                            u"Thur", u"Fri", u"Sat"};

} // namespace

TfraDosing::TfraDosing(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("fraDosing"));
    auto *page = new QGridLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setVerticalSpacing(2);
    auto *strength = new QHBoxLayout;
    auto *lblPillStrength =
        named(new QLabel(QStringLiteral("Pill Strength (mg):"), this), "lblPillStrength");
    cboPS = named(new QComboBox(this), "cboPS");
    cboPS->setEditable(true);
    cboPS->setInsertPolicy(QComboBox::NoInsert);
    cboPS->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2.5"),
                     QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                     QStringLiteral("6"), QStringLiteral("7.5"), QStringLiteral("10")});
    cboPS->setCurrentIndex(-1);
    cvn::nameBy(lblPillStrength, cboPS);
    strength->addWidget(lblPillStrength);
    strength->addWidget(cboPS);
    strength->addStretch();
    page->addLayout(strength, 0, 0);

    gbxDailyDosing =
        named(new QGroupBox(QStringLiteral("Current Daily Dosing"), this), "gbxDailyDosing");
    page->addWidget(gbxDailyDosing, 1, 0);
    page->setColumnStretch(0, 1);
    auto *grid = new QGridLayout(gbxDailyDosing);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    auto *lblTablets = named(new QLabel(QStringLiteral("tablets:"), gbxDailyDosing), "lblTablets");
    auto *lblMgs = named(new QLabel(QStringLiteral("mgs:"), gbxDailyDosing), "lblMgs");
    grid->addWidget(lblTablets, 1, 0);
    grid->addWidget(lblMgs, 2, 0);
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("00.00")) + 14;
    for (int day = 0; day < 7; ++day) {
        auto *caption = new QLabel(QString::fromUtf16(kDayCaptions[day]), gbxDailyDosing);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, day + 1);
        const QString dayName = QString::fromUtf16(kDayNames[day]);
        auto *tablets = visitField(
            gbxDailyDosing, "", QStringLiteral("Enter number of tablets to be taken ") + dayName);
        tablets->setObjectName(QStringLiteral("edtCT") + QString::fromUtf16(kDays[day]));
        tablets->setAccessibleName(dayName + QStringLiteral(" tablets"));
        auto *mg = visitField(gbxDailyDosing, "",
                              QStringLiteral("Enter number of milligrams to be taken ") + dayName);
        mg->setObjectName(QStringLiteral("edtCM") + QString::fromUtf16(kDays[day]));
        mg->setAccessibleName(dayName + QStringLiteral(" milligrams"));
        for (QLineEdit *e : {tablets, mg}) {
            e->setFixedWidth(editWidth);
            // Edited only after "Change daily dosing".
            e->setEnabled(false);
        }
        grid->addWidget(tablets, 1, day + 1);
        grid->addWidget(mg, 2, day + 1);
        m_tabletEdits << tablets;
        m_mgEdits << mg;
    }
    auto *totals = new QLabel(QStringLiteral("Totals"), gbxDailyDosing);
    totals->setAlignment(Qt::AlignCenter);
    grid->addWidget(totals, 0, 8);
    edtTotT = visitField(gbxDailyDosing, "edtTotT",
                         QStringLiteral("Total number of tablets to be taken weekly"));
    edtTotM = visitField(gbxDailyDosing, "edtTotM",
                         QStringLiteral("Total number of milligrams to be taken Weekly"));
    edtTotT->setAccessibleName(QStringLiteral("Weekly total tablets"));
    edtTotM->setAccessibleName(QStringLiteral("Weekly total milligrams"));
    for (QLineEdit *e : {edtTotT, edtTotM}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setEnabled(false);
        e->setFixedWidth(editWidth + 14);
    }
    grid->addWidget(edtTotT, 1, 8);
    grid->addWidget(edtTotM, 2, 8);
    ckbTWD =
        named(new QCheckBox(QStringLiteral("Record total weekly dose"), gbxDailyDosing), "ckbTWD");
    ckbTWD->setChecked(true);
    lblAM = named(new QLabel(QStringLiteral("Takes AM meds"), gbxDailyDosing), "lblAM");
    lblAM->hide();
    grid->addWidget(ckbTWD, 3, 1, 1, 4);
    grid->addWidget(lblAM, 3, 5, 1, 4, Qt::AlignRight);

    btnDD = visitButton(this, "btnDD", QStringLiteral("Change &daily dosing"));
    btnCanDose = visitButton(this, "btnCanDose", QStringLiteral("&Cancel"));
    btnCanDose->setAccessibleName(QStringLiteral("Cancel dosing changes"));
    btnCanDose->hide();
    strength->addWidget(btnDD);
    strength->addWidget(btnCanDose);
    // Changing the pill strength and the schedule come with the dosing entry.
    disableAll({cboPS, btnDD, btnCanDose});

    // Keyboard order: each day's tablets then its milligrams, then the totals.
    QWidget *previous = cboPS;
    for (int day = 0; day < 7; ++day) {
        setTabOrder(previous, m_tabletEdits.at(day));
        setTabOrder(m_tabletEdits.at(day), m_mgEdits.at(day));
        previous = m_mgEdits.at(day);
    }
    setTabOrder(previous, edtTotT);
    setTabOrder(edtTotT, edtTotM);
    setTabOrder(edtTotM, ckbTWD);
    setTabOrder(ckbTWD, btnDD);
}

void TfraDosing::showDosing(const cvn::DosingDisplay &dosing)
{
    for (int day = 0; day < 7; ++day) {
        m_tabletEdits.at(day)->setText(dosing.tablets.value(day));
        m_mgEdits.at(day)->setText(dosing.milligrams.value(day));
    }
    edtTotT->setText(dosing.totalTablets);
    edtTotM->setText(dosing.totalMilligrams);
    const int item = cboPS->findText(dosing.pillStrength);
    cboPS->setCurrentIndex(item);
    if (item < 0)
        cboPS->setEditText(dosing.pillStrength);
    gbxDailyDosing->setTitle(dosing.caption);
    ckbTWD->setChecked(dosing.recordWeeklyTotal);
    Q_EMIT weeklyTotalChanged(dosing.totalMilligrams);
}

void TfraDosing::markNewPatientFields()
{
    cvn::markRequired(cboPS, findChild<QLabel *>(QStringLiteral("lblPillStrength")));
    ckbTWD->setChecked(false);
}

QString TfraDosing::weeklyMilligramsText() const
{
    return edtTotM->text();
}
