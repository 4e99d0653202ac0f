#include "app/visit/fraEnterInfo.h"

#include "app/record/pagewidgets.h"
#include "app/shell/mainwindowrules.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "controls/qn508statictext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using cvn::named;
using cvn::setHint;

namespace {

QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}

TQN508StaticText *value(QWidget *parent, const char *name, const QString &spoken)
{
    auto *label = named(new TQN508StaticText(parent), name);
    label->setAccessibleName(spoken);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

QLineEdit *field(QWidget *parent, const char *name, const QString &hint, int maxLength = 0)
{
    auto *e = named(new QLineEdit(parent), name);
    setHint(e, hint);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption,
                    const QString &hint = {})
{
    auto *b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty())
        setHint(b, hint);
    return b;
}

QDateEdit *datePicker(QWidget *parent, const char *name, const QString &hint = {})
{
    auto *d = named(new QDateEdit(cvn::today(), parent), name);
    d->setCalendarPopup(true);
    if (!hint.isEmpty())
        setHint(d, hint);
    return d;
}

void disable(std::initializer_list<QWidget *> controls)
{
    for (QWidget *w : controls)
        w->setEnabled(false);
}

constexpr const char16_t *kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr const char16_t *kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t *kDayCaptions[] = {u"Sun",  u"Mon", u"Tue", u"Wed",
                                            u"Thur", u"Fri", u"Sat"};

} // namespace

TfraEnterInfo::TfraEnterInfo(cvn::VisitSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , pcInfo(new QTabWidget(this))
{
    setObjectName(QStringLiteral("tsInfo"));
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pcInfo);

    tsOLD = page(pcInfo, "tsOLD", QStringLiteral("Enter Outside Lab Data"));
    tsNewFSEntry = page(pcInfo, "tsNewFSEntry", QStringLiteral("New Flow Sheet Entry"));
    tsComplications = page(pcInfo, "tsComplications", QStringLiteral("Complications"));
    tsHidden = page(pcInfo, "tsHidden", QStringLiteral("hidden"));
    // Only the program shows this page, once an entry is complete: it has no tab of its own,
    // and choosing any other tab leaves it.
    pcInfo->setTabVisible(pcInfo->indexOf(tsHidden), false);

    buildOutsideLab();
    buildEntry();
    buildComplications();

    lblEntryComplete = named(new QLabel(tsHidden), "lblEntryComplete");
    lblEntryComplete->setText(QStringLiteral(
        "Flow Sheet Entry Complete!\r\n\r\nProceed to the Exit tab to complete your visit, the "
        "Complications tab to document a bleed \r\nor clot, or return to any tab to modify your "
        "entry."));
    lblEntryComplete->setWordWrap(true);
    auto *hidden = new QVBoxLayout(tsHidden);
    hidden->addWidget(lblEntryComplete);
    hidden->addStretch();
}

void TfraEnterInfo::buildOutsideLab()
{
    auto *pageLayout = new QVBoxLayout(tsOLD);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    gbxINREnter = named(new QGroupBox(QStringLiteral("Outside Lab"), tsOLD), "gbxINREnter");
    pageLayout->addWidget(gbxINREnter);
    pageLayout->addStretch();
    auto *grid = new QGridLayout(gbxINREnter);
    grid->setContentsMargins(8, 4, 8, 6);
    grid->setVerticalSpacing(4);

    const auto row = [&](int r, int column, const char *labelName, const QString &caption,
                         QWidget *control) {
        auto *label = named(new QLabel(caption, gbxINREnter), labelName);
        cvn::nameBy(label, control);
        grid->addWidget(label, r, column);
        grid->addWidget(control, r, column + 1);
    };
    edtNewInr = field(gbxINREnter, "edtNewInr", QStringLiteral("Enter the value of the INR."), 6);
    dtpINR = datePicker(gbxINREnter, "dtpINR",
                        QStringLiteral("Specify the date when the outside lab was drawn."));
    edtLoc = field(gbxINREnter, "edtLoc",
                   QStringLiteral("Enter the name of the location where the test was drawn."), 30);
    edtLPhone =
        field(gbxINREnter, "edtLPhone",
              QStringLiteral("Enter the phone number of the lab where the test was taken."));
    edtLFax = field(gbxINREnter, "edtLFax",
                    QStringLiteral("Enter the FAX number of the lab where the test was taken."));
    edtNewHCT = field(gbxINREnter, "edtNewHCT", QStringLiteral("Enter the Hematocrit value."), 6);
    row(0, 0, "lblNewInr", QStringLiteral("&INR:"), edtNewInr);
    row(0, 2, "lblINRDate", QStringLiteral("&Date drawn:"), dtpINR);
    row(1, 0, "lblLoc", QStringLiteral("&Location:"), edtLoc);
    grid->addWidget(edtLoc, 1, 1, 1, 3);
    row(2, 0, "lblLPhone", QStringLiteral("Lab &Phone:"), edtLPhone);
    row(2, 2, "lblLFax", QStringLiteral("Lab &FAX:"), edtLFax);
    row(3, 0, "lblNewHCT", QStringLiteral("&HCT:"), edtNewHCT);

    btnINRClose = button(gbxINREnter, "btnINRClose", QStringLiteral("&OK"),
                         QStringLiteral("Click to Accept Outside Lab Entry."));
    btnCancel = button(gbxINREnter, "btnCancel", QStringLiteral("&Cancel"),
                       QStringLiteral("Click to Cancel Outside Lab Entry."));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnINRClose);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    // The historical question, asked when the outside lab is older than the header's INR.
    lblHistory =
        named(new QLabel(QStringLiteral("Add as historical entry?"), gbxINREnter), "lblHistory");
    btnYHx = button(gbxINREnter, "btnYHx", QStringLiteral("&Yes"));
    btnNHx = button(gbxINREnter, "btnNHx", QStringLiteral("&No"));
    btnYHx->setAccessibleName(QStringLiteral("Add as historical entry: Yes"));
    btnNHx->setAccessibleName(QStringLiteral("Add as historical entry: No"));
    auto *history = new QHBoxLayout;
    history->addWidget(lblHistory);
    history->addWidget(btnYHx);
    history->addWidget(btnNHx);
    history->addStretch();
    grid->addLayout(history, 5, 0, 1, 4);
    for (QWidget *w : std::initializer_list<QWidget *> {lblHistory, btnYHx, btnNHx})
        w->hide();

    // The fee basis (no action of the window shows it) and the standing order date.
    pnlFee = named(new QFrame(gbxINREnter), "pnlFee");
    auto *fee = new QHBoxLayout(pnlFee);
    fee->setContentsMargins(0, 0, 0, 0);
    rbFeeNo = named(new QRadioButton(QStringLiteral("No"), pnlFee), "rbFeeNo");
    rbFeePrim = named(new QRadioButton(QStringLiteral("Primary"), pnlFee), "rbFeePrim");
    rbFeeSec = named(new QRadioButton(QStringLiteral("Secondary"), pnlFee), "rbFeeSec");
    rbFeeNo->setAccessibleName(QStringLiteral("Fee basis: No"));
    rbFeePrim->setAccessibleName(QStringLiteral("Fee basis: Primary"));
    rbFeeSec->setAccessibleName(QStringLiteral("Fee basis: Secondary"));
    rbFeeNo->setChecked(true);
    lblexp = named(new QLabel(QStringLiteral("Expiration Date:"), pnlFee), "lblexp");
    dtpExp = datePicker(pnlFee, "dtpExp");
    cvn::nameBy(lblexp, dtpExp);
    for (QWidget *w :
         std::initializer_list<QWidget *> {rbFeeNo, rbFeePrim, rbFeeSec, lblexp, dtpExp})
        fee->addWidget(w);
    grid->addWidget(pnlFee, 6, 0, 1, 4);
    pnlFee->hide();
    lblStandingOrderExp =
        named(new QLabel(QStringLiteral("Standing order expires on:"), gbxINREnter),
              "lblStandingOrderExp");
    dtpLAB = datePicker(gbxINREnter, "dtpLAB");
    cvn::nameBy(lblStandingOrderExp, dtpLAB);
    grid->addWidget(lblStandingOrderExp, 7, 0, 1, 2);
    grid->addWidget(dtpLAB, 7, 2);
    lblStandingOrderExp->hide();
    dtpLAB->hide();

    // Entering and accepting an outside lab (key filters, checks, the header update) come
    // with the INR entry; until then the page shows what the record holds.
    disable({edtNewInr, dtpINR, edtLoc, edtLPhone, edtLFax, edtNewHCT, btnINRClose, btnCancel,
             btnYHx, btnNHx, rbFeeNo, rbFeePrim, rbFeeSec, dtpExp});
}

void TfraEnterInfo::buildEntry()
{
    auto *pageLayout = new QGridLayout(tsNewFSEntry);
    pageLayout->setContentsMargins(4, 2, 4, 2);
    pageLayout->setVerticalSpacing(2);
    buildDosing(pageLayout);

    pnlNComm = named(new QFrame(tsNewFSEntry), "pnlNComm");
    pnlNComm->setFrameShape(QFrame::StyledPanel);
    pageLayout->addWidget(pnlNComm, 2, 0);
    pageLayout->setRowStretch(2, 1);
    auto *grid = new QGridLayout(pnlNComm);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(2);
    lblFSentry = named(new QLabel(QStringLiteral("New Flow Sheet Entry:"), pnlNComm), "lblFSentry");
    QFont bold = lblFSentry->font();
    bold.setBold(true);
    lblFSentry->setFont(bold);
    grid->addWidget(lblFSentry, 0, 0, 1, 8);

    lblNINRval = value(pnlNComm, "lblNINRval", QStringLiteral("Entry INR"));
    lblNidate = value(pnlNComm, "lblNidate", QStringLiteral("Entry INR date"));
    lblNdate = value(pnlNComm, "lblNdate", QStringLiteral("Note date"));
    lblNTWDval = value(pnlNComm, "lblNTWDval", QStringLiteral("Total weekly dose in mg"));
    const struct
    {
        const char16_t *caption;
        QLabel *value;
        const char16_t *widest;
    } copies[] = {{u"INR:", lblNINRval, u">10.0"},
                  {u"INR date:", lblNidate, u"12/31/2026"},
                  {u"Note date:", lblNdate, u"12/31/2026"},
                  {u"Weekly dose (mg):", lblNTWDval, u"999.99"}};
    int column = 0;
    for (const auto &copy : copies) {
        auto *caption = new QLabel(QString::fromUtf16(copy.caption), pnlNComm);
        caption->setMinimumWidth(caption->sizeHint().width());
        grid->addWidget(caption, 1, column);
        copy.value->setMinimumWidth(
            copy.value->fontMetrics().horizontalAdvance(QString::fromUtf16(copy.widest)) + 4);
        grid->addWidget(copy.value, 1, column + 1);
        column += 2;
    }
    grid->setColumnStretch(7, 1);

    auto *lblPtNote = named(new QLabel(QStringLiteral("Patient &Notice:"), pnlNComm), "lblPtNote");
    edtPtNote = field(pnlNComm, "edtPtNote", QStringLiteral("Enter text of Patient Notice"));
    cvn::nameBy(lblPtNote, edtPtNote);
    grid->addWidget(lblPtNote, 2, 0, 1, 2);
    grid->addWidget(edtPtNote, 2, 2, 1, 6);
    auto *lblNCom = named(new QLabel(QStringLiteral("Co&mments:"), pnlNComm), "lblNCom");
    memNCom = named(new QPlainTextEdit(pnlNComm), "memNCom");
    memNCom->setTabChangesFocus(true);
    cvn::nameBy(lblNCom, memNCom);
    grid->addWidget(lblNCom, 3, 0, 1, 2, Qt::AlignTop);
    grid->addWidget(memNCom, 3, 2, 2, 6);
    grid->setRowStretch(4, 1);
    // Enter in the notice goes on to the comments.
    connect(edtPtNote, &QLineEdit::returnPressed, memNCom,
            [this]() { memNCom->setFocus(Qt::TabFocusReason); });

    btnClose = button(pnlNComm, "btnClose", QStringLiteral("&OK"));
    btnCanEnt = button(pnlNComm, "btnCanEnt", QStringLiteral("&Cancel"));
    btnNEntry = button(pnlNComm, "btnNEntry", QStringLiteral("&Update"));
    btnNoINR = button(pnlNComm, "btnNoINR", QStringLiteral("C&lear INR"));
    btnMissedAppt = button(pnlNComm, "btnMissedAppt", QStringLiteral("&Missed Appt"),
                           QStringLiteral("Click to record missed appointment"));
    btnClose->setAccessibleName(QStringLiteral("Accept flow sheet entry"));
    btnCanEnt->setAccessibleName(QStringLiteral("Cancel flow sheet entry"));
    btnNEntry->setAccessibleName(QStringLiteral("Update flow sheet entry"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnNoINR, btnMissedAppt})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {btnNEntry, btnClose, btnCanEnt})
        buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 8);
    // The update copies the header's INR into the entry; it is shown for an unfinished visit.
    connect(btnNEntry, &QPushButton::clicked, this, &TfraEnterInfo::updateEntryCopies);
    btnNEntry->hide();
    // Accepting, cancelling, clearing the INR and the missed appointment come with the INR
    // entry and the appointments.
    disable({btnClose, btnCanEnt, btnNoINR, btnMissedAppt});
}

void TfraEnterInfo::buildDosing(QGridLayout *pageLayout)
{
    auto *strength = new QHBoxLayout;
    auto *lblPillStrength =
        named(new QLabel(QStringLiteral("Pill Strength (mg):"), tsNewFSEntry), "lblPillStrength");
    cboPS = named(new QComboBox(tsNewFSEntry), "cboPS");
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
    pageLayout->addLayout(strength, 0, 0);

    gbxDailyDosing = named(new QGroupBox(QStringLiteral("Current Daily Dosing"), tsNewFSEntry),
                           "gbxDailyDosing");
    pageLayout->addWidget(gbxDailyDosing, 1, 0);
    pageLayout->setColumnStretch(0, 1);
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
        auto *tablets = field(gbxDailyDosing, "",
                              QStringLiteral("Enter number of tablets to be taken ") + dayName);
        tablets->setObjectName(QStringLiteral("edtCT") + QString::fromUtf16(kDays[day]));
        tablets->setAccessibleName(dayName + QStringLiteral(" tablets"));
        auto *mg = field(gbxDailyDosing, "",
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
    edtTotT = field(gbxDailyDosing, "edtTotT",
                    QStringLiteral("Total number of tablets to be taken weekly"));
    edtTotM = field(gbxDailyDosing, "edtTotM",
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

    btnDD = button(tsNewFSEntry, "btnDD", QStringLiteral("Change &daily dosing"));
    btnCanDose = button(tsNewFSEntry, "btnCanDose", QStringLiteral("&Cancel"));
    btnCanDose->setAccessibleName(QStringLiteral("Cancel dosing changes"));
    btnCanDose->hide();
    strength->addWidget(btnDD);
    strength->addWidget(btnCanDose);
    // Changing the pill strength and the schedule come with the dosing entry.
    disable({cboPS, btnDD, btnCanDose});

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

void TfraEnterInfo::buildComplications()
{
    auto *grid = new QGridLayout(tsComplications);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);

    auto *major =
        named(new QGroupBox(QStringLiteral("Major Bleed"), tsComplications), "gbxMajorBleed");
    auto *majorRows = new QVBoxLayout(major);
    majorRows->setContentsMargins(6, 0, 6, 2);
    majorRows->setSpacing(0);
    const struct
    {
        const char *name;
        const char16_t *caption;
        const char16_t *hint;
    } majorBoxes[] = {
        {"ckbMCDeath", u"Death", u"Major Bleeding Complication: Resulting in Death"},
        {"ckbMCR", u"Bleed into critical area or organ",
         u"Major Bleed into critical area or organ (e.g., Intracranial, Retroperitoneal, etc.)"},
        {"ckbMCH", u"Resulting in hospitalization",
         u"Major Bleeding Complication: Resulting in Hospitalization"},
        {"ckbMChgb", u"Drop in hemoglobin of 2gm/dl or more",
         u"Major Bleeding Complication: Drop in Hemoglobin of 2 milligrams per deciliter or more"},
        {"ckbMCtran", u"Requiring transfusion of 2 or more units",
         u"Major Bleeding Complication: Requiring transfusion of 2 or more units of blood"},
        {"ckbMCother", u"Other (add comment)", u"Other Major Bleeding Complication: add comment"},
    };
    for (const auto &b : majorBoxes) {
        auto *check = named(new QCheckBox(QString::fromUtf16(b.caption), major), b.name);
        setHint(check, QString::fromUtf16(b.hint));
        check->setAccessibleName(QStringLiteral("Major bleed: ") + QString::fromUtf16(b.caption));
        majorRows->addWidget(check);
        m_majorBleeds << check;
    }
    grid->addWidget(major, 0, 0, 2, 1, Qt::AlignTop);

    const QString minorText = QStringLiteral(
        "Minor Bleeding Complication: Any other (ecchymosis, epistaxis, hematuria, etc.) without a "
        "definable cause (i.e. hematuria r/t UTI, bruise r/t trauma, epistaxis r/t URI, etc.).");
    auto *minor =
        named(new QGroupBox(QStringLiteral("Minor Bleed"), tsComplications), "gbxMinorBleed");
    auto *minorRow = new QHBoxLayout(minor);
    minorRow->setContentsMargins(6, 0, 6, 2);
    ckbMinorC = named(new QCheckBox(minor), "ckbMinorC");
    setHint(ckbMinorC, minorText);
    ckbMinorC->setAccessibleName(QStringLiteral("Minor bleed"));
    memMinorC = named(new QPlainTextEdit(minorText, minor), "memMinorC");
    memMinorC->setReadOnly(true);
    memMinorC->setAccessibleName(QStringLiteral("Minor bleed description"));
    memMinorC->setFocusPolicy(Qt::NoFocus);
    minorRow->addWidget(ckbMinorC, 0, Qt::AlignTop);
    minorRow->addWidget(memMinorC, 1);
    grid->addWidget(minor, 0, 1);

    auto *thrombosis =
        named(new QGroupBox(QStringLiteral("Thrombosis"), tsComplications), "gbxThrombosis");
    auto *thrombosisRows = new QVBoxLayout(thrombosis);
    thrombosisRows->setContentsMargins(6, 0, 6, 2);
    thrombosisRows->setSpacing(0);
    auto *lblTT =
        named(new QLabel(QStringLiteral("Any recurrence of thromobotic event (DVT, PE, TIA, "
                                        "CVA, arterial thrombus)"),
                         thrombosis),
              "lblTT");
    lblTT->setWordWrap(true);
    ckbTT = named(new QCheckBox(QStringLiteral("Thrombotic event: EXPLAIN"), thrombosis), "ckbTT");
    thrombosisRows->addWidget(lblTT);
    thrombosisRows->addWidget(ckbTT);
    grid->addWidget(thrombosis, 1, 1);

    auto *dateRow = new QVBoxLayout;
    auto *dateLine = new QHBoxLayout;
    auto *lblComp =
        named(new QLabel(QStringLiteral("Date of complication:"), tsComplications), "lblComp");
    dtpComp = datePicker(tsComplications, "dtpComp",
                         QStringLiteral("Enter the date when the complication occurred"));
    cvn::nameBy(lblComp, dtpComp);
    ckbCC = named(new QCheckBox(QStringLiteral("Complication Comment:"), tsComplications), "ckbCC");
    dateLine->addWidget(lblComp);
    dateLine->addWidget(dtpComp);
    dateLine->addStretch();
    dateRow->addLayout(dateLine);
    dateRow->addWidget(ckbCC);
    dateRow->addStretch();
    grid->addLayout(dateRow, 2, 0);

    gbxComments = named(new QGroupBox(QStringLiteral("Comments:"), tsComplications), "gbxComments");
    auto *comments = new QVBoxLayout(gbxComments);
    comments->setContentsMargins(6, 0, 6, 4);
    memMCother = named(new QPlainTextEdit(gbxComments), "memMCother");
    memMCother->setTabChangesFocus(true);
    memMCother->setAccessibleName(QStringLiteral("Complication comments"));
    comments->addWidget(memMCother);
    grid->addWidget(gbxComments, 2, 1);
    gbxComments->hide();

    auto *buttons = new QHBoxLayout;
    btnFileC = button(tsComplications, "btnFileC", QStringLiteral("File complication and &EXIT"),
                      QStringLiteral("Click to file complication and exit program"));
    btnCCom = button(tsComplications, "btnCCom", QStringLiteral("&File on completion"),
                     QStringLiteral("Click to file complication upon completion of the session"));
    btnXComp = button(tsComplications, "btnXComp", QStringLiteral("&Cancel"),
                      QStringLiteral("Click to cancel complication entry"));
    btnXComp->setAccessibleName(QStringLiteral("Cancel complication entry"));
    buttons->addWidget(btnFileC);
    buttons->addWidget(btnCCom);
    buttons->addStretch();
    buttons->addWidget(btnXComp);
    grid->addLayout(buttons, 3, 0, 1, 2);

    lblARTReminder = named(new QLabel(QStringLiteral("Reminder: Enter any and all observed adverse "
                                                     "events into the Adverse Reaction Tracking "
                                                     "(ART) package using Calyx."),
                                      tsComplications),
                           "lblARTReminder");
    lblARTReminder->setWordWrap(true);
    grid->addWidget(lblARTReminder, 4, 0, 1, 2);
    grid->setRowStretch(2, 1);

    // The complication code, its comment and both filings come with the complications.
    for (QCheckBox *b : m_majorBleeds)
        b->setEnabled(false);
    disable({ckbMinorC, ckbTT, ckbCC, btnFileC, btnCCom, btnXComp});
}

void TfraEnterInfo::showPage(Page page)
{
    switch (page) {
    case Page::OutsideLab:
        pcInfo->setCurrentWidget(tsOLD);
        break;
    case Page::NewEntry:
        pcInfo->setCurrentWidget(tsNewFSEntry);
        break;
    case Page::Complications:
        pcInfo->setCurrentWidget(tsComplications);
        break;
    case Page::EntryComplete:
        pcInfo->setCurrentWidget(tsHidden);
        break;
    }
}

void TfraEnterInfo::updateEntryCopies()
{
    lblNINRval->setCaption(m_session.visitInrValue());
    lblNidate->setCaption(m_session.visitInrDate());
    lblNdate->setCaption(m_session.values().ServerToday);
    lblNTWDval->setCaption(edtTotM->text());
}

void TfraEnterInfo::startEntry()
{
    updateEntryCopies();
    showPage(cvn::showOutsideLabPage(edtLoc->text()) ? Page::OutsideLab : Page::NewEntry);
}

void TfraEnterInfo::showOutsideLab(const QString &location, const QString &phone,
                                   const QString &fax)
{
    edtLoc->setText(location);
    if (!phone.isEmpty())
        edtLPhone->setText(phone);
    if (!fax.isEmpty())
        edtLFax->setText(fax);
}

void TfraEnterInfo::showFeeBasis(int feeBasisCode, const QDate &expiration,
                                 const QDate &standingOrder)
{
    rbFeeNo->setChecked(feeBasisCode == 0);
    rbFeePrim->setChecked(feeBasisCode == 1);
    rbFeeSec->setChecked(feeBasisCode == 2);
    if (expiration.isValid())
        dtpExp->setDate(expiration);
    if (standingOrder.isValid())
        dtpLAB->setDate(standingOrder);
}

void TfraEnterInfo::showDosing(const cvn::DosingDisplay &dosing)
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
    lblNTWDval->setCaption(dosing.totalMilligrams);
}

void TfraEnterInfo::showEntryInProgress(const cvn::EntryInProgress &entry)
{
    lblFSentry->setText(QStringLiteral("Flow Sheet Entry in Progress:"));
    btnNEntry->show();
    memNCom->setPlainText(entry.comments.join(u'\n'));
    edtPtNote->setText(entry.patientNotice);
    if (!entry.inr.isEmpty()) {
        edtNewInr->setText(entry.inr);
        if (entry.inrDate.isValid())
            dtpINR->setDate(entry.inrDate);
    }
}

void TfraEnterInfo::markNewPatientFields()
{
    cvn::markRequired(cboPS, findChild<QLabel *>(QStringLiteral("lblPillStrength")));
    ckbTWD->setChecked(false);
}

void TfraEnterInfo::showMorningMeds(bool shown)
{
    lblAM->setVisible(shown);
}
