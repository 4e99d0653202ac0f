#include "app/record/fraPreferences.h"

#include "app/record/pagewidgets.h"
#include "app/record/recorddata.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using cvn::named;

namespace {

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), name);
}

QCheckBox *box(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *b = named(new QCheckBox(text, parent), name);
    if (!hint.isEmpty())
        cvn::setHint(b, hint);
    return b;
}

QPlainTextEdit *memo(QWidget *parent, const char *name)
{
    auto *m = named(new QPlainTextEdit(parent), name);
    m->setTabChangesFocus(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QLineEdit *field(QWidget *parent, const char *name, int maxLength, const QString &hint)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    cvn::setHint(e, hint);
    return e;
}

} // namespace

TfraPreferences::TfraPreferences(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("tsUp"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 2, 4, 4);
    gbxUpdate =
        named(new QGroupBox(QStringLiteral("Update Patient Information"), this), "gbxUpdate");
    page->addWidget(gbxUpdate);

    // Top: the two memos and the dates; middle: the message permissions and the standing
    // flags; bottom: draw days, bridging and the buttons.
    auto *group = new QVBoxLayout(gbxUpdate);
    group->setContentsMargins(6, 2, 6, 4);
    group->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *middle = new QHBoxLayout;
    top->setSpacing(10);
    middle->setSpacing(10);
    group->addLayout(top);
    group->addLayout(middle, 1);
    auto *restrictions = new QWidget(gbxUpdate);
    buildBackground(gbxUpdate, top, middle);
    buildStanding(gbxUpdate, top, middle);
    buildRestrictions(restrictions);
    group->addWidget(restrictions);

    // Tab order follows the page from top left to bottom right.
    const QList<QWidget *> order {memSpInE,
                                  ckbIncludeRisksInNote,
                                  memRisk,
                                  ckbMsg,
                                  ckbPmsg,
                                  memPeople,
                                  edtDur,
                                  edtSDate,
                                  edtODate,
                                  edtStop,
                                  ckbAMmeds,
                                  rbComp,
                                  rbStand,
                                  ckbSA,
                                  ckbDC,
                                  ckbRestrict,
                                  ckbRM,
                                  ckbRT,
                                  ckbRW,
                                  ckbRTh,
                                  ckbRF,
                                  btnROK,
                                  btnRCan,
                                  ckbBridging,
                                  ckbBridgeComments,
                                  btnCUpdate,
                                  btnSExit};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TfraPreferences::buildBackground(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle)
{
    // The two memos side by side, their captions on one baseline.
    auto *memos = new QGridLayout;
    memos->setHorizontalSpacing(8);
    memos->setVerticalSpacing(2);
    auto *lblSpInE = caption(group, "lblSpInE", QStringLiteral("Special  Instructions:"));
    memSpInE = memo(group, "memSpInE");
    cvn::nameBy(lblSpInE, memSpInE);
    auto *lblRisk = caption(group, "lblRisk", QStringLiteral("Secondary Indication(s) / Risks:"));
    lblRisk->setWordWrap(true);
    memRisk = memo(group, "memRisk");
    cvn::nameBy(lblRisk, memRisk);
    ckbIncludeRisksInNote = box(group, "ckbIncludeRisksInNote", QStringLiteral("Include in Note?"));
    ckbIncludeRisksInNote->setAccessibleName(
        QStringLiteral("Include secondary indications and risks in note?"));
    memos->addWidget(lblSpInE, 0, 0, Qt::AlignBottom);
    memos->addWidget(lblRisk, 0, 1, Qt::AlignBottom);
    memos->addWidget(memSpInE, 1, 0, 2, 1);
    memos->addWidget(memRisk, 1, 1);
    memos->addWidget(ckbIncludeRisksInNote, 2, 1);
    memos->setRowStretch(1, 1);
    top->addLayout(memos, 1);

    auto *messages = new QVBoxLayout;
    messages->setSpacing(2);
    ckbMsg = box(group, "ckbMsg",
                 QStringLiteral("Pt has given permission to leave anticoag msg on msg machine"));
    ckbPmsg = box(group, "ckbPmsg",
                  QStringLiteral("Pt has given permission to leave msg with person(s) listed "
                                 "below:"));
    // Checking it opens the people list; that switch comes with Apply.
    ckbPmsg->setEnabled(false);
    memPeople = memo(group, "memPeople");
    memPeople->setAccessibleName(QStringLiteral("Person(s) allowed to take a message"));
    // Editable only while ckbPmsg is checked.
    memPeople->setEnabled(false);
    memPeople->setReadOnly(true);
    messages->addWidget(ckbMsg);
    messages->addWidget(ckbPmsg);
    messages->addWidget(memPeople, 1);
    middle->addLayout(messages, 1);
}

void TfraPreferences::buildStanding(QWidget *group, QHBoxLayout *top, QHBoxLayout *middle)
{
    auto *dates = new QFormLayout;
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setVerticalSpacing(3);
    edtDur = field(group, "edtDur", 12,
                   QStringLiteral("Enter the expected duration of treatment in days"));
    edtSDate = field(group, "edtSDate", 8,
                     QStringLiteral("Enter the date of enrollment in the Anticoagulation Clinic"));
    edtODate = field(group, "edtODate", 8, QStringLiteral("Enter the Orientation date"));
    edtStop = field(group, "edtStop", 8,
                    QStringLiteral("Enter the date of discharge from the Anticoagulation Clinic"));
    const int dateWidth =
        edtSDate->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
    for (QLineEdit *e : {edtDur, edtSDate, edtODate, edtStop})
        e->setFixedWidth(dateWidth);
    auto *lblDuration = caption(group, "lblDuration", QStringLiteral("Duration:"));
    auto *lblStartDate = caption(group, "lblStartDate", QStringLiteral("Start Date:"));
    auto *lblOrientationDate =
        caption(group, "lblOrientationDate", QStringLiteral("Orientation Date:"));
    lblStop = caption(group, "lblStop", QStringLiteral("Stop Date:"));
    cvn::nameBy(lblDuration, edtDur);
    cvn::nameBy(lblStartDate, edtSDate);
    cvn::nameBy(lblOrientationDate, edtODate);
    cvn::nameBy(lblStop, edtStop);
    // The stop date is entered only for a discharge (ckbDC).
    lblStop->setEnabled(false);
    edtStop->setEnabled(false);
    dates->addRow(lblDuration, edtDur);
    dates->addRow(lblStartDate, edtSDate);
    dates->addRow(lblOrientationDate, edtODate);
    dates->addRow(lblStop, edtStop);
    top->addLayout(dates);
    ckbNoStop = box(group, "ckbNoStop", QStringLiteral("Undetermined"));
    ckbNoStop->hide();

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    ckbAMmeds = box(group, "ckbAMmeds", QStringLiteral("Takes meds in A.M."));
    column->addWidget(ckbAMmeds);

    pnlLevelOfComplexity = named(new QFrame(group), "pnlLevelOfComplexity");
    auto *level = new QVBoxLayout(pnlLevelOfComplexity);
    level->setContentsMargins(0, 2, 0, 0);
    level->setSpacing(0);
    auto *lblLevel = caption(pnlLevelOfComplexity, "lblLevelOfComplexity",
                             QStringLiteral("Level of complexity:"));
    rbComp = named(new QRadioButton(QStringLiteral("Complex"), pnlLevelOfComplexity), "rbComp");
    rbStand = named(new QRadioButton(QStringLiteral("Standard"), pnlLevelOfComplexity), "rbStand");
    cvn::setHint(rbComp, QStringLiteral("Complex Patient"));
    cvn::setHint(rbStand, QStringLiteral("Standard Complexity"));
    rbComp->setAccessibleName(QStringLiteral("Level of complexity: Complex"));
    rbStand->setAccessibleName(QStringLiteral("Level of complexity: Standard"));
    level->addWidget(lblLevel);
    level->addWidget(rbComp);
    level->addWidget(rbStand);
    column->addWidget(pnlLevelOfComplexity);

    ckbSA = box(group, "ckbSA", QStringLiteral("Signed Agreement"));
    ckbDC = box(group, "ckbDC", QStringLiteral("d/c from clinic"));
    ckbDC->setAccessibleName(QStringLiteral("Discharged from clinic"));
    // The discharge switches half the window; it comes with the discharge.
    ckbDC->setEnabled(false);
    column->addWidget(ckbSA);
    column->addWidget(ckbDC);
    column->addStretch();
    middle->addLayout(column);
}

void TfraPreferences::buildRestrictions(QWidget *group)
{
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    auto *restrictRow = new QHBoxLayout;
    ckbRestrict = box(group, "ckbRestrict", QStringLiteral("Restrict draw days"));
    pnlRestrict = named(new QFrame(group), "pnlRestrict");
    pnlRestrict->setFrameShape(QFrame::StyledPanel);
    auto *days = new QHBoxLayout(pnlRestrict);
    days->setContentsMargins(6, 1, 6, 1);
    auto *lblNoDraws = caption(pnlRestrict, "lblNoDraws", QStringLiteral("No draws on:"));
    days->addWidget(lblNoDraws);
    const struct
    {
        QCheckBox **box;
        const char *name;
        const char16_t *caption;
        const char16_t *day;
    } dayBoxes[] = {{&ckbRM, "ckbRM", u"M", u"Monday"},
                    {&ckbRT, "ckbRT", u"T", u"Tuesday"},
                    {&ckbRW, "ckbRW", u"W", u"Wednesday"},
                    {&ckbRTh, "ckbRTh", u"Th", u"Thursday"},
                    {&ckbRF, "ckbRF", u"F", u"Friday"}};
    for (const auto &d : dayBoxes) {
        *d.box = box(pnlRestrict, d.name, QString::fromUtf16(d.caption), QString::fromUtf16(d.day));
        (*d.box)->setAccessibleName(QStringLiteral("No draws on ") + QString::fromUtf16(d.day));
        days->addWidget(*d.box);
    }
    btnROK = named(new QPushButton(QStringLiteral("&OK"), pnlRestrict), "btnROK");
    cvn::setHint(btnROK, QStringLiteral("Accept draw restrictions"));
    btnRCan = named(new QPushButton(QStringLiteral("X"), pnlRestrict), "btnRCan");
    cvn::setHint(btnRCan, QStringLiteral("Cancel draw restrictions"));
    btnRCan->setAccessibleName(QStringLiteral("Cancel draw restrictions"));
    btnRCan->setFixedWidth(30);
    days->addWidget(btnROK);
    days->addWidget(btnRCan);
    // Opening, accepting and cancelling the restriction come with the preferences.
    ckbRestrict->setEnabled(false);
    btnROK->setEnabled(false);
    btnRCan->setEnabled(false);
    pnlRestrict->hide();
    restrictRow->addWidget(ckbRestrict);
    restrictRow->addWidget(pnlRestrict);
    restrictRow->addStretch();
    rows->addLayout(restrictRow);

    auto *bridgingRow = new QHBoxLayout;
    ckbBridging = box(group, "ckbBridging", QStringLiteral("Eligible for LMWH Bridging"),
                      QStringLiteral("Patient is eligible for perioperative Low Molecular Weight "
                                     "Heparin Bridging"));
    ckbBridgeComments =
        box(group, "ckbBridgeComments", QStringLiteral("View/Edit Bridging Comments"),
            QStringLiteral("Click to View/Edit Bridging Comments"));
    // Both open the bridging comments dialog; that comes with the preferences.
    ckbBridging->setEnabled(false);
    ckbBridgeComments->setEnabled(false);
    ckbBridgeComments->hide();
    bridgingRow->addWidget(ckbBridging);
    bridgingRow->addWidget(ckbBridgeComments);
    bridgingRow->addStretch();

    btnCUpdate = named(new QPushButton(QStringLiteral("&Apply"), group), "btnCUpdate");
    cvn::setHint(btnCUpdate, QStringLiteral("Apply changes and continue"));
    btnSExit = named(new QPushButton(QStringLiteral("&Save/Exit"), group), "btnSExit");
    cvn::setHint(
        btnSExit,
        QStringLiteral("Save changes and close the program.  No flowsheet entry is made."));
    // Apply and Save/Exit come with the preferences filing.
    btnCUpdate->setEnabled(false);
    btnSExit->setEnabled(false);
    bridgingRow->addWidget(btnCUpdate);
    bridgingRow->addWidget(btnSExit);
    rows->addLayout(bridgingRow);
}

void TfraPreferences::showComplexity(int level)
{
    // Neither button is checked for a discharged patient.
    rbComp->setAutoExclusive(false);
    rbStand->setAutoExclusive(false);
    rbComp->setChecked(level == 1);
    rbStand->setChecked(level == 0);
    rbComp->setAutoExclusive(true);
    rbStand->setAutoExclusive(true);
    rbComp->setEnabled(level != 2);
    rbStand->setEnabled(level != 2);
}

void TfraPreferences::showPreferences(const cvn::PreferencesDisplay &p)
{
    memSpInE->setPlainText(p.specialInstructions.join(u'\n'));
    memRisk->setPlainText(p.risks.join(u'\n'));
    memPeople->setPlainText(p.people.join(u'\n'));
    const bool people = !p.people.isEmpty() && !p.people.first().isEmpty();
    ckbPmsg->setChecked(people);
    memPeople->setEnabled(people);
    memPeople->setReadOnly(!people);

    edtDur->setText(p.duration);
    edtSDate->setText(p.startDate);
    edtODate->setText(p.orientationDate);
    edtStop->setText(p.stopDate);
    ckbNoStop->setChecked(p.noStopDate);
    ckbMsg->setChecked(p.machineMessagesAllowed);
    ckbAMmeds->setChecked(p.morningMeds);
    ckbSA->setChecked(p.signedAgreement);

    const bool discharged = p.complexityLevel == 2;
    ckbDC->setChecked(discharged);
    lblStop->setEnabled(discharged);
    edtStop->setEnabled(discharged);
    edtDur->setEnabled(!discharged);
    if (p.complexityLevel >= 0 && p.complexityLevel <= 2)
        showComplexity(p.complexityLevel);

    const QList<QCheckBox *> dayBoxes {ckbRM, ckbRT, ckbRW, ckbRTh, ckbRF};
    const cvn::NoDrawPresentation noDraw = cvn::presentNoDrawDays(p.noDrawDays);
    for (qsizetype i = 0; i < dayBoxes.size(); ++i)
        dayBoxes.at(i)->setChecked(noDraw.days[i]);
    const bool restricted = !p.noDrawDays.isEmpty();
    ckbRestrict->setChecked(restricted);
    pnlRestrict->setVisible(restricted);
    if (restricted)
        btnROK->setText(QStringLiteral("&Revise"));

    ckbBridging->setChecked(p.bridgingEligible);
    ckbBridgeComments->setVisible(p.hasBridgingComments);
}

void TfraPreferences::markNewPatientFields()
{
    cvn::markRequired(edtODate, findChild<QLabel *>(QStringLiteral("lblOrientationDate")));
    cvn::markRequired(edtDur, findChild<QLabel *>(QStringLiteral("lblDuration")));
    for (QRadioButton *level : {rbStand, rbComp}) {
        cvn::markRequired(level);
        if (!level->text().contains(u'*'))
            level->setText(QStringLiteral("* ") + level->text());
    }
    showComplexity(0);
}
