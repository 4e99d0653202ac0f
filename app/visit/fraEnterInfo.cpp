/*
 * Builds and runs the tabbed pages on which a visit's outside lab result, new flow sheet entry and
 * complications are typed. The edits hold the typed text, while the header's INR, the cleared INR
 * and the accepted flags live in the shared visit session, which the button handlers read and
 * write. Keys are judged by an event filter before an edit receives them, and text that gets in
 * another way is corrected afterwards through signals. The first page is picked from the location
 * text, so the outside lab has to be loaded before startEntry() for it to count. At the end
 * fillVisit() copies the edits into the form to be filed.
 */
#include "app/visit/fraEnterInfo.h"

#include "app/shell/mainwindowrules.h"
#include "app/shell/memolines.h"
#include "app/shell/visitsession.h"
#include "app/visit/filevisit.h"
#include "app/visit/fraComplications.h"
#include "app/visit/fraDosing.h"
#include "app/visit/visitwidgets.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using cvn::named;
using cvn::visitButton;
using cvn::visitDatePicker;
using cvn::visitField;
using cvn::visitValue;

namespace {

// Tabs stand in the order of the calls, as addTab() appends. The new page is still empty; the
// build methods give it its layout later.
QWidget *page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}

} // namespace

// The order of the steps matters. The pages come first because the build methods parent their
// widgets to them, and the wiring comes after both builds because it connects widgets made there.
// The currentChanged connection is last, so the page changes caused by adding tabs don't count as
// the user's choice.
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
    tsComplications = new TfraComplications(session, pcInfo);
    pcInfo->addTab(tsComplications, QStringLiteral("Complications"));
    connect(tsComplications, &TfraComplications::entryCompleteRequested, this,
            [this]() { showPage(Page::EntryComplete); });
    tsHidden = page(pcInfo, "tsHidden", QStringLiteral("hidden"));
    // Only the program shows this page, once an entry is complete: it has no tab of its own,
    // and choosing any other tab leaves it.
    pcInfo->setTabVisible(pcInfo->indexOf(tsHidden), false);

    // Has to exist before buildEntry(), which registers the spoken names of the copied values with
    // it.
    m_access = new TQN508AccessibilityManager(this);
    m_access->setAccessibleText(pcInfo, QStringLiteral("Enter Information"));
    buildOutsideLab();
    buildEntry();

    lblEntryComplete = named(new QLabel(tsHidden), "lblEntryComplete");
    lblEntryComplete->setText(QStringLiteral(
        "Flow Sheet Entry Complete!\r\n\r\nProceed to the Exit tab to complete your visit, the "
        "Complications tab to document a bleed \r\nor clot, or return to any tab to modify your "
        "entry."));
    lblEntryComplete->setWordWrap(true);
    auto *hidden = new QVBoxLayout(tsHidden);
    hidden->addWidget(lblEntryComplete);
    hidden->addStretch();

    wireOutsideLab();
    wireEntry();
    // A page the user picks (by mouse or keyboard) stays picked; the new entry's copies follow
    // on every visit to it.
    connect(pcInfo, &QTabWidget::currentChanged, this, [this]() {
        // m_choosingStartPage is set just while startEntry() switches the page, so the program's
        // own choice does not lock the page as a pick by the user would.
        if (!m_choosingStartPage)
            m_pageChosen = true;
        if (pcInfo->currentWidget() == tsNewFSEntry)
            updateEntryCopies();
    });
}

// The grid is four columns wide: two pairs of label and control. Rows 0 to 3 hold the fields, 4
// the buttons, 5 the historical question, 6 the fee basis and 7 the standing order. The hidden
// rows keep their place in the grid, so showing them later needs no new layout.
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

    // Puts a label and its control side by side: column 0 fills cells 0 and 1, column 2 fills
    // cells 2 and 3.
    const auto row = [&](int r, int column, const char *labelName, const QString &caption,
                         QWidget *control) {
        auto *label = named(new QLabel(caption, gbxINREnter), labelName);
        cvn::nameBy(label, control);
        grid->addWidget(label, r, column);
        grid->addWidget(control, r, column + 1);
    };
    edtNewInr =
        visitField(gbxINREnter, "edtNewInr", QStringLiteral("Enter the value of the INR."), 6);
    dtpINR = visitDatePicker(gbxINREnter, "dtpINR",
                             QStringLiteral("Specify the date when the outside lab was drawn."));
    edtLoc =
        visitField(gbxINREnter, "edtLoc",
                   QStringLiteral("Enter the name of the location where the test was drawn."), 30);
    edtLPhone =
        visitField(gbxINREnter, "edtLPhone",
                   QStringLiteral("Enter the phone number of the lab where the test was taken."));
    edtLFax =
        visitField(gbxINREnter, "edtLFax",
                   QStringLiteral("Enter the FAX number of the lab where the test was taken."));
    edtNewHCT =
        visitField(gbxINREnter, "edtNewHCT", QStringLiteral("Enter the Hematocrit value."), 6);
    row(0, 0, "lblNewInr", QStringLiteral("&INR:"), edtNewInr);
    row(0, 2, "lblINRDate", QStringLiteral("&Date drawn:"), dtpINR);
    row(1, 0, "lblLoc", QStringLiteral("&Location:"), edtLoc);
    // row() has just put edtLoc into the single cell (1, 1). Adding it again moves it there with a
    // span of three columns, so the location takes the rest of its row.
    grid->addWidget(edtLoc, 1, 1, 1, 3);
    row(2, 0, "lblLPhone", QStringLiteral("Lab &Phone:"), edtLPhone);
    row(2, 2, "lblLFax", QStringLiteral("Lab &FAX:"), edtLFax);
    row(3, 0, "lblNewHCT", QStringLiteral("&HCT:"), edtNewHCT);

    btnINRClose = visitButton(gbxINREnter, "btnINRClose", QStringLiteral("&OK"),
                              QStringLiteral("Click to Accept Outside Lab Entry."));
    btnCancel = visitButton(gbxINREnter, "btnCancel", QStringLiteral("&Cancel"),
                            QStringLiteral("Click to Cancel Outside Lab Entry."));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnINRClose);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    // The historical question, asked when the outside lab is older than the header's INR.
    lblHistory =
        named(new QLabel(QStringLiteral("Add as historical entry?"), gbxINREnter), "lblHistory");
    btnYHx = visitButton(gbxINREnter, "btnYHx", QStringLiteral("&Yes"));
    btnNHx = visitButton(gbxINREnter, "btnNHx", QStringLiteral("&No"));
    btnYHx->setAccessibleName(QStringLiteral("Add as historical entry: Yes"));
    btnNHx->setAccessibleName(QStringLiteral("Add as historical entry: No"));
    auto *history = new QHBoxLayout;
    history->addWidget(lblHistory);
    history->addWidget(btnYHx);
    history->addWidget(btnNHx);
    history->addStretch();
    grid->addLayout(history, 5, 0, 1, 4);
    // Hidden explicitly, not just by an unseen page: btnINRCloseClick() asks btnYHx->isHidden(),
    // which reports the widget's own flag, to learn whether the question is open.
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
    // Checked before the toggled signals are connected, so building the page does not write a fee
    // basis code to the session.
    rbFeeNo->setChecked(true);
    lblexp = named(new QLabel(QStringLiteral("Expiration Date:"), pnlFee), "lblexp");
    dtpExp = visitDatePicker(pnlFee, "dtpExp");
    cvn::nameBy(lblexp, dtpExp);
    for (QWidget *w :
         std::initializer_list<QWidget *> {rbFeeNo, rbFeePrim, rbFeeSec, lblexp, dtpExp})
        fee->addWidget(w);
    grid->addWidget(pnlFee, 6, 0, 1, 4);
    pnlFee->hide();
    lblStandingOrderExp =
        named(new QLabel(QStringLiteral("Standing order expires on:"), gbxINREnter),
              "lblStandingOrderExp");
    dtpLAB = visitDatePicker(gbxINREnter, "dtpLAB");
    cvn::nameBy(lblStandingOrderExp, dtpLAB);
    grid->addWidget(lblStandingOrderExp, 7, 0, 1, 2);
    grid->addWidget(dtpLAB, 7, 2);
    lblStandingOrderExp->hide();
    dtpLAB->hide();

    // The expiration date belongs to a fee basis.
    lblexp->hide();
    dtpExp->hide();
}

// The page has one column: the dosing area above, and below it the entry panel, whose row takes
// the spare height. Within the panel the comments row stretches, so a taller window gives more
// room to the comments.
void TfraEnterInfo::buildEntry()
{
    auto *pageLayout = new QGridLayout(tsNewFSEntry);
    pageLayout->setContentsMargins(4, 2, 4, 2);
    pageLayout->setVerticalSpacing(2);
    fraDosing = new TfraDosing(m_session, tsNewFSEntry);
    pageLayout->addWidget(fraDosing, 0, 0, 2, 1);
    pageLayout->setColumnStretch(0, 1);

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

    lblNINRval = visitValue(pnlNComm, "lblNINRval", QString());
    lblNidate = visitValue(pnlNComm, "lblNidate", QString());
    lblNdate = visitValue(pnlNComm, "lblNdate", QString());
    lblNTWDval = visitValue(pnlNComm, "lblNTWDval", QString());
    // Each copy has a sample of its widest text, which sets the least width of its value. The row
    // therefore keeps its shape when a value changes from empty to filled.
    const struct
    {
        const char16_t *caption;
        TQN508StaticText *value;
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
        // Four copies of two cells use columns 0 to 7, which is why the title and the button row
        // span eight columns and the last column takes the stretch.
        column += 2;
        // Read with its caption ("Note date 12/22/26"), as a sighted user reads the row.
        TQN508StaticText *value = copy.value;
        // The function outlives this loop, so it captures the caption text and the value pointer
        // by copy rather than the table entry. It reads the value's caption when it is called, and
        // so speaks the current value.
        m_access->setValueName(value,
                               [captionText = caption->text(), value]() {
                                   return cvn::spokenValue(captionText, value->caption());
                               },
                               {value});
    }
    grid->setColumnStretch(7, 1);

    auto *lblPtNote = named(new QLabel(QStringLiteral("Patient &Notice:"), pnlNComm), "lblPtNote");
    edtPtNote = visitField(pnlNComm, "edtPtNote", QStringLiteral("Enter text of Patient Notice"));
    cvn::nameBy(lblPtNote, edtPtNote);
    grid->addWidget(lblPtNote, 2, 0, 1, 2);
    grid->addWidget(edtPtNote, 2, 2, 1, 6);
    auto *lblNCom = named(new QLabel(QStringLiteral("Co&mments:"), pnlNComm), "lblNCom");
    memNCom = named(new QPlainTextEdit(pnlNComm), "memNCom");
    // Tab leaves the comments for the next control instead of typing a tab character, which the
    // tab order set below relies on.
    memNCom->setTabChangesFocus(true);
    cvn::nameBy(lblNCom, memNCom);
    grid->addWidget(lblNCom, 3, 0, 1, 2, Qt::AlignTop);
    grid->addWidget(memNCom, 3, 2, 2, 6);
    grid->setRowStretch(4, 1);
    // Enter in the notice goes on to the comments.
    connect(edtPtNote, &QLineEdit::returnPressed, memNCom,
            [this]() { memNCom->setFocus(Qt::TabFocusReason); });

    btnClose = visitButton(pnlNComm, "btnClose", QStringLiteral("&OK"));
    btnCanEnt = visitButton(pnlNComm, "btnCanEnt", QStringLiteral("&Cancel"));
    btnNEntry = visitButton(pnlNComm, "btnNEntry", QStringLiteral("&Update"));
    btnNoINR = visitButton(pnlNComm, "btnNoINR", QStringLiteral("C&lear INR"));
    btnMissedAppt = visitButton(pnlNComm, "btnMissedAppt", QStringLiteral("&Missed Appt"),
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
    btnNEntry->hide();
    // The keyboard goes through the buttons as they stand, left to right.
    setTabOrder(memNCom, btnNoINR);
    setTabOrder(btnNoINR, btnMissedAppt);
    setTabOrder(btnMissedAppt, btnNEntry);
    setTabOrder(btnNEntry, btnClose);
    setTabOrder(btnClose, btnCanEnt);
}

// The edits are guarded twice. The event filter refuses keys before they change the text, and the
// textEdited handlers deal with changes that bypass it, such as a paste from a menu. Neither
// touches texts set by the program, because setText() does not emit textEdited.
void TfraEnterInfo::wireOutsideLab()
{
    for (QLineEdit *e : {edtNewInr, edtNewHCT, edtLoc, edtLPhone, edtLFax})
        e->installEventFilter(this);
    // The values are typed: a paste goes through the key rule, a drop or the context menu not
    // at all. What the Edit menu pastes is taken back when typing it would not have passed
    // (deleting always does: the record's own text may be no number).
    for (QLineEdit *e : {edtNewInr, edtNewHCT}) {
        e->setAcceptDrops(false);
        e->setContextMenuPolicy(Qt::NoContextMenu);
        // The same limits as in filterKey(): two decimals for the INR, one for the HCT. Change
        // both places together, or typing and pasting would follow different rules.
        const int decimals = e == edtNewInr ? 2 : 1;
        // The last two texts the edit held (read from the edit: a change taken back while it
        // is being reported is reported after), so that an edit knows the text before it.
        auto shown = std::make_shared<std::pair<QString, QString>>();
        // Moves the last text to first and stores the present one in second. When a refused 2.5x
        // is put back to 2.5, the late report of 2.5x finds 2.5 in the edit, so the refused text
        // is not remembered as the text before the next change.
        connect(e, &QLineEdit::textChanged, e,
                [e, shown]() { shown->first = std::exchange(shown->second, e->text()); });
        // Finds the earlier text whichever signal comes first. For 2.5 becoming 2.5x, second still
        // holds 2.5 if textChanged has not run yet and is taken. If it has run, second equals the
        // new text and first holds 2.5. Just a text that grew is checked.
        connect(e, &QLineEdit::textEdited, e, [e, shown, decimals](const QString &text) {
            const QString before = shown->second == text ? shown->first : shown->second;
            if (text.size() > before.size() && !cvn::numericTextAllowed(text, decimals))
                e->setText(before);
        });
    }
    // What the user's paste or drop brings in keeps to the edit's characters (the record's
    // own texts are shown as they are).
    const auto keepTo = [](QLineEdit *edit, QString (*clean)(const QString &)) {
        connect(edit, &QLineEdit::textEdited, edit, [edit, clean](const QString &text) {
            const QString kept = clean(text);
            if (kept == text)
                return;
            // setText() moves the caret to the end, so its place is worked out beforehand. With
            // the caret at 9 and two characters dropped it goes to 7, counting the dropped ones as
            // if they stood before it.
            const int caret = edit->cursorPosition() - static_cast<int>(text.size() - kept.size());
            edit->setText(kept);
            // More characters can be dropped than stand before the caret: at 1 with three dropped
            // the sum gives -2, which becomes 0.
            edit->setCursorPosition(std::max(caret, 0));
        });
    };
    keepTo(edtLoc, &cvn::cleanLocationText);
    keepTo(edtLPhone, &cvn::cleanPhoneText);
    keepTo(edtLFax, &cvn::cleanPhoneText);
    connect(btnINRClose, &QPushButton::clicked, this, &TfraEnterInfo::btnINRCloseClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfraEnterInfo::btnCancelClick);
    connect(btnYHx, &QPushButton::clicked, this, &TfraEnterInfo::btnYHxClick);
    connect(btnNHx, &QPushButton::clicked, this, &TfraEnterInfo::btnNHxClick);
    // The codes are the ones showFeeBasis() takes, so a button and its loaded code have to stay
    // paired alike in both places.
    const std::pair<QRadioButton *, int> fees[] = {{rbFeeNo, 0}, {rbFeePrim, 1}, {rbFeeSec, 2}};
    for (const auto &[button, code] : fees) {
        // A change of choice toggles two buttons, one off and one on; acting on the one switched
        // on runs rbFeeClick() once. As toggled also fires for setChecked(), a fee basis loaded
        // from the record reaches the session and shows its date like a click.
        connect(button, &QRadioButton::toggled, this, [this, code = code](bool on) {
            if (on)
                rbFeeClick(code);
        });
    }
}

void TfraEnterInfo::wireEntry()
{
    connect(btnNEntry, &QPushButton::clicked, this, &TfraEnterInfo::updateEntryCopies);
    // Keeps the copied weekly dose current while the schedule is typed on the same page, where no
    // page change would call updateEntryCopies().
    connect(fraDosing, &TfraDosing::weeklyTotalChanged, lblNTWDval, &TQN508StaticText::setCaption);
    // While a schedule is being changed its "&OK" and "&Cancel" own Alt+O and Alt+C: the
    // entry's buttons of the same captions (which would make both keys only move the focus
    // between the two) keep their captions but give up their mnemonics until it closes.
    connect(fraDosing, &TfraDosing::editingChanged, this, [this](bool editing) {
        // An empty key sequence removes the shortcut without touching the caption. On closing,
        // mnemonic() derives it again from the "&" in the caption, so "&OK" gets Alt+O back.
        for (QPushButton *b : {btnClose, btnCanEnt})
            b->setShortcut(editing ? QKeySequence() : QKeySequence::mnemonic(b->text()));
    });
    connect(btnClose, &QPushButton::clicked, this, &TfraEnterInfo::btnCloseClick);
    connect(btnCanEnt, &QPushButton::clicked, this, &TfraEnterInfo::btnCanEntClick);
    connect(btnNoINR, &QPushButton::clicked, this, &TfraEnterInfo::btnNoINRClick);
    connect(btnMissedAppt, &QPushButton::clicked, this, &TfraEnterInfo::btnMissedApptClick);
}

void TfraEnterInfo::showPage(Page page)
{
    navigate(page);
}

// Every switch made through here counts as a choice, and the flag is set directly because
// setCurrentWidget() emits no currentChanged when the page is already the current one. From then
// on startEntry() leaves the page alone.
void TfraEnterInfo::navigate(Page page)
{
    m_pageChosen = true;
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

// Pulls the values afresh from the session and the dosing area. The labels are for display:
// fillVisit() does not read them. A handler that changes the header's INR has to do so before
// calling this, or the old value is copied.
void TfraEnterInfo::updateEntryCopies()
{
    lblNINRval->setCaption(m_session.visitInrValue());
    lblNidate->setCaption(m_session.visitInrDate());
    lblNdate->setCaption(m_session.values().ServerToday);
    lblNTWDval->setCaption(fraDosing->weeklyMilligramsText());
}

void TfraEnterInfo::startEntry()
{
    updateEntryCopies();
    // The page the visit starts on. The window is activated again after every message box;
    // once the visit's entry has moved on, that must not take it back.
    if (m_pageChosen)
        return;
    // setCurrentWidget() emits currentChanged before it returns, so the flag has to be up around
    // the call. Without it the first activation would set m_pageChosen, and a location loaded
    // afterwards could no longer bring up the outside lab page.
    m_choosingStartPage = true;
    pcInfo->setCurrentWidget(cvn::showOutsideLabPage(edtLoc->text()) ? tsOLD : tsNewFSEntry);
    m_choosingStartPage = false;
}

// An empty location is written as such, while an empty phone or fax leaves the edit's text in
// place. The location also steers the pages: startEntry() chooses by it, and btnCloseClick()
// returns to the outside lab when it is filled and no lab was accepted.
void TfraEnterInfo::showOutsideLab(const QString &location, const QString &phone,
                                   const QString &fax)
{
    edtLoc->setText(location);
    if (!phone.isEmpty())
        edtLPhone->setText(phone);
    if (!fax.isEmpty())
        edtLFax->setText(fax);
}

// With code 1, rbFeeNo ignores the false, since the checked button of an exclusive group cannot be
// unchecked this way. Checking rbFeePrim then releases it and runs rbFeeClick(1). A code other
// than 0, 1 or 2 checks nothing and leaves the earlier choice. Invalid dates leave the pickers as
// they are.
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

void TfraEnterInfo::showEntryInProgress(const cvn::EntryInProgress &entry)
{
    lblFSentry->setText(QStringLiteral("Flow Sheet Entry in Progress:"));
    btnNEntry->show();
    memNCom->setPlainText(entry.comments.join(u'\n'));
    edtPtNote->setText(entry.patientNotice);
    // The saved date is taken over just together with an INR. Without one, both the edit and the
    // date picker keep what they show.
    if (!entry.inr.isEmpty()) {
        edtNewInr->setText(entry.inr);
        if (entry.inrDate.isValid())
            dtpINR->setDate(entry.inrDate);
    }
}

void TfraEnterInfo::showDosing(const cvn::DosingDisplay &dosing)
{
    fraDosing->showDosing(dosing);
}

void TfraEnterInfo::markNewPatientFields()
{
    fraDosing->markNewPatientFields();
    tsComplications->markNewPatientFields();
}

void TfraEnterInfo::showMorningMeds(bool shown)
{
    fraDosing->showMorningMeds(shown);
}

// --- Key rules -----------------------------------------------------------------------------

bool TfraEnterInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true from here means the edit never sees the key. Key presses are the one kind of
    // event judged; the rest goes to the base class.
    if (event->type() == QEvent::KeyPress) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            return filterKey(edit, static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// True when the key is dropped.
bool TfraEnterInfo::filterKey(QLineEdit *edit, QKeyEvent *event) const
{
    const bool numeric = edit == edtNewInr || edit == edtNewHCT;
    const int decimals = edit == edtNewInr ? 2 : 1;
    // Taken before the key reaches the edit, so this is the text the key would act on.
    // selectionStart() is -1 when nothing is selected, and the selected length is then 0.
    const cvn::EditState state {edit->text(), edit->cursorPosition(), edit->selectionStart(),
                                static_cast<int>(edit->selectedText().size())};
    // The whole text the edit would hold after the paste is judged, not the pasted piece, because
    // digits that are fine alone may break the number they land in. Pastes into the location,
    // phone and fax edits are let through below and cleaned by their textEdited handlers.
    if (numeric && event->matches(QKeySequence::Paste)) {
        const QString after =
            cvn::textAfterKey(state, QGuiApplication::clipboard()->text().trimmed());
        return !(cvn::convertsToNumber(after) && cvn::numericTextAllowed(after, decimals));
    }
    const QString typed = event->text();
    // Keys that type nothing (arrows, Delete), shortcuts and the keys of the dialog (Enter,
    // Tab, Escape) are not the edit's to refuse. A character typed with AltGr (Ctrl+Alt on
    // Windows) is a character like any other.
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool altGr = (m & Qt::ControlModifier) && (m & Qt::AltModifier);
    // Ctrl+C carries Control alone and passes to the edit. With Control and Alt together altGr is
    // true, so the character goes on to the rules below.
    if (typed.isEmpty()
        || (!altGr && (m & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))))
        return false;
    // Backspace is the one control character that goes on to the key rules; Enter, Tab and Escape
    // are let through here.
    if (typed.size() == 1 && typed.front().category() == QChar::Other_Control
        && typed.front() != u'\b')
        return false;
    if (numeric) {
        // A single character is judged as a key. An event that brings several at once is judged
        // like a paste, by the text it would leave.
        if (typed.size() == 1)
            return !cvn::NumericKeyFilter(state, typed.front(), decimals);
        const QString after = cvn::textAfterKey(state, typed);
        return !(cvn::convertsToNumber(after) && cvn::numericTextAllowed(after, decimals));
    }
    // An edit other than the location gets the phone rule here, so a further edit given this event
    // filter needs its own case. One forbidden character drops the whole key event.
    const auto allowed = edit == edtLoc ? &cvn::locationKeyAllowed : &cvn::phoneKeyAllowed;
    return !std::all_of(typed.cbegin(), typed.cend(), allowed);
}

// --- The outside lab -----------------------------------------------------------------------

cvn::HeaderInr TfraEnterInfo::headerInr() const
{
    return {m_session.visitInrValue(), m_session.visitInrDate()};
}

void TfraEnterInfo::setHeaderInr(const cvn::HeaderInr &inr)
{
    m_session.setVisitInr(inr.value, inr.dateText);
}

// The visibility is also the state of the question: btnINRCloseClick() reads it back to decide
// where the focus goes.
void TfraEnterInfo::showHistoryQuestion(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *> {lblHistory, btnYHx, btnNHx})
        w->setVisible(shown);
}

// Collects the edits and session values, lets acceptOutsideLab() decide, then carries the decision
// out. A refusal returns before the session is written, so the user can correct the field and
// press OK again.
void TfraEnterInfo::btnINRCloseClick()
{
    cvn::RunValues &v = m_session.values();
    cvn::OutsideLabInput in;
    in.location = edtLoc->text();
    in.inr = edtNewInr->text();
    in.hct = edtNewHCT->text();
    in.labDate = dtpINR->date();
    in.today = cvn::today();
    in.header = headerInr();
    in.headerHctDateText = m_session.visitHctDate();
    in.clearedValue = v.ClearedINRValue;
    in.clearedDate = v.ClearedINRDate;
    in.previous = {v.PreviousINRDate, v.PreviousINRValue};
    in.tempSavedEntry = v.SavedEntryStatus == u"TEMPSAVE";
    const cvn::OutsideLabDecision d = cvn::acceptOutsideLab(in);
    if (d.refusal) {
        m_session.showMessage(*d.refusal);
        // The date is the field to return to unless the refusal names the location or the value.
        QWidget *field = dtpINR;
        if (d.refusedField == cvn::OutsideLabField::Location)
            field = edtLoc;
        else if (d.refusedField == cvn::OutsideLabField::Value)
            field = edtNewInr;
        field->setFocus(Qt::OtherFocusReason);
        return;
    }

    v.PreviousINRDate = d.previous.date;
    v.PreviousINRValue = d.previous.value;
    // Written before the move to the new entry, whose copies are read back from the session.
    setHeaderInr(d.header);
    if (d.uncheckInrOrder)
        Q_EMIT inrOrderNotNeeded();
    if (d.historicalQuestion)
        pnlFee->hide();
    // Asked for an older lab only: a lab re-dated and accepted again leaves no question behind.
    showHistoryQuestion(d.historicalQuestion);
    // From here on btnCancelClick() asks before it clears the lab, and btnCloseClick() no longer
    // sends the user back to this page.
    v.OutsideLabEntered = true;

    const QString labDate = cvn::shortDateText(dtpINR->date());
    bool moveOn = true;
    // A newer HCT in the header is replaced after a Yes. Any other answer empties the edit, so the
    // form gets no new HCT, and keeps the page open although the INR is already accepted. Without
    // a conflict the typed HCT goes straight to the header.
    if (d.askHctReplacement) {
        if (m_session.showMessage(cvn::newerHctQuestion()) == IDYES) {
            m_session.setVisitHct(edtNewHCT->text(), labDate);
        } else {
            // The INR stays accepted; the page stays for a look at the HCT.
            edtNewHCT->clear();
            moveOn = false;
        }
    } else if (d.hctReplacesHeader) {
        m_session.setVisitHct(edtNewHCT->text(), labDate);
    }
    if (moveOn) {
        // An open historical question comes before any page change, as its answer decides how the
        // lab is used.
        if (!btnYHx->isHidden()) {
            btnYHx->setFocus(Qt::OtherFocusReason);
        } else if (v.EntryAccepted == 1) {
            // The flow sheet entry was accepted earlier, so there is nothing left to fill in on
            // its page.
            navigate(Page::EntryComplete);
        } else {
            updateEntryCopies();
            navigate(Page::NewEntry);
        }
    }
    // ColourLastINR: the header's INR may have changed, whichever way the HCT went.
    Q_EMIT outsideLabAccepted();
}

// On OK the typed INR and date become the header's, and this has to happen before
// updateEntryCopies() reads them back. On any other answer the INR is cleared and the focus goes
// to the date, while the location, phone, fax and HCT stay for another try.
void TfraEnterInfo::btnYHxClick()
{
    cvn::RunValues &v = m_session.values();
    if (m_session.showMessage(cvn::pastInrQuestion()) == IDOK) {
        v.HistoricalEntry = 1;
        Q_EMIT historicalEntryChanged(true);
        setHeaderInr({edtNewInr->text(), cvn::shortDateText(dtpINR->date())});
        showHistoryQuestion(false);
        updateEntryCopies();
        navigate(Page::NewEntry);
        Q_EMIT outsideLabAccepted();
        return;
    }
    dtpINR->setFocus(Qt::OtherFocusReason);
    edtNewInr->clear();
    v.HistoricalEntry = 0;
    Q_EMIT historicalEntryChanged(false);
    showHistoryQuestion(false);
    pnlFee->hide();
}

// Goes through btnCancelClick(), which asks first: btnINRCloseClick() sets OutsideLabEntered in
// the same pass in which it opens this question.
void TfraEnterInfo::btnNHxClick()
{
    btnCancelClick();
    Q_EMIT historicalEntryChanged(false);
    showHistoryQuestion(false);
}

// Returns false, with nothing changed, when the user keeps an accepted lab. A lab not yet accepted
// is cleared without a question.
bool TfraEnterInfo::btnCancelClick()
{
    if (m_session.values().OutsideLabEntered
        && m_session.showMessage(cvn::cancelOutsideLabQuestion()) != IDYES)
        return false;
    // The HCT goes with the rest: a cancelled outside lab files nothing.
    for (QLineEdit *e : {edtNewInr, edtLoc, edtLPhone, edtLFax, edtNewHCT})
        e->clear();
    navigate(Page::EntryComplete);
    return true;
}

void TfraEnterInfo::rbFeeClick(int feeBasisCode)
{
    m_session.values().FeeBasisCode = feeBasisCode;
    // Code 0 hides the expiration date and its label; any other code shows them.
    lblexp->setVisible(feeBasisCode != 0);
    dtpExp->setVisible(feeBasisCode != 0);
}

// --- The entry panel -----------------------------------------------------------------------

void TfraEnterInfo::btnCloseClick()
{
    // Once this is 1, accepting an outside lab leads to the completed page instead of back to the
    // new entry.
    cvn::RunValues &v = m_session.values();
    v.EntryAccepted = 1;
    // The word is put into the edit itself, so the user sees it and fillVisit() files it. Comments
    // made of blanks are not empty and stay as typed.
    if (memNCom->toPlainText().isEmpty())
        memNCom->setPlainText(QStringLiteral("NONE"));
    // An outside lab begun and not yet accepted is taken up again.
    if (!v.OutsideLabEntered && !edtLoc->text().isEmpty())
        navigate(Page::OutsideLab);
    else
        navigate(Page::EntryComplete);
}

// Takes back the comments, the notice and the acceptance. The dosing schedule and the outside lab
// are left as they are, and the page does not change.
void TfraEnterInfo::btnCanEntClick()
{
    memNCom->clear();
    edtPtNote->clear();
    m_session.values().EntryAccepted = 0;
}

// One button does both jobs, and its caption is the state: with the clear caption the header's INR
// is cleared and kept in the session, with the undo caption the kept pair is used to bring it
// back. Whatever sets the caption therefore decides what the next press does.
void TfraEnterInfo::btnNoINRClick()
{
    cvn::RunValues &v = m_session.values();
    const bool clearing = btnNoINR->text() == QString::fromUtf16(cvn::kClearInrCaption);
    const cvn::InrClearing c = clearing
        ? cvn::clearInr(headerInr(), {v.ClearedINRValue, v.ClearedINRDate})
        : cvn::undoClearInr({v.ClearedINRValue, v.ClearedINRDate});
    // Both halves of the result are stored, the kept pair and the header, so that a later undo or
    // outside lab decision starts from matching values.
    v.ClearedINRValue = c.cleared.value;
    v.ClearedINRDate = c.cleared.dateText;
    setHeaderInr(c.header);
    lblNINRval->setCaption(c.header.value);
    lblNidate->setCaption(c.header.dateText);
    btnNoINR->setText(
        QString::fromUtf16(clearing ? cvn::kUndoClearCaption : cvn::kClearInrCaption));
    // An empty accessible name lets a screen reader fall back on the button's own caption.
    btnNoINR->setAccessibleName(clearing ? QStringLiteral("Undo clear INR") : QString());
}

void TfraEnterInfo::btnMissedApptClick()
{
    m_session.values().ApptAdherenceCode = 3;
    // Forces the clearing branch of btnNoINRClick(). If the INR had been cleared already, the
    // button would read as undo and the call would bring the value back.
    btnNoINR->setText(QString::fromUtf16(cvn::kClearInrCaption));
    btnNoINRClick();
    m_session.showMessage(cvn::missedAppointmentFlagSet());
}

// Reads the edits as they stand and changes nothing. The date picker holds a date even when no lab
// was entered, so inrEntryDate alone does not show that there is a new INR; newInr is empty in
// that case.
void TfraEnterInfo::fillVisit(cvn::FileVisitForm &form) const
{
    form.comments = cvn::memoLines(memNCom->toPlainText());
    form.patientNotice = edtPtNote->text();
    form.labLocation = edtLoc->text();
    form.labPhone = edtLPhone->text();
    form.labFax = edtLFax->text();
    form.newInr = edtNewInr->text();
    form.newHct = edtNewHCT->text();
    form.inrEntryDate = dtpINR->date();
    form.dosing = fraDosing->filedDosing();
    form.complicationItem = cvn::complicationItem(tsComplications->entry());
}
