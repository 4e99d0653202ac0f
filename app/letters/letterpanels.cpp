/*
 * Builds two letter panels on the same spot of the page and carries a letter from the user's
 * choices to the report engine. For a completed visit btnCVL works in two steps: it first composes
 * the text into memCL, then prints what the memo holds by that time; a missed appointment prints
 * its memo directly. Both paths gather shared values in commonValues(), hand a LetterJob to
 * print() and, when that returns true, keep the memo's text in m_letterInstructions before close()
 * hides the panel and emits closed(). The callbacks for dosing, schedule and the note's memo may
 * be left unset; each then has a default.
 */
#include "app/letters/letterpanels.h"

#include "app/letters/reportengine.h"
#include "app/letters/reportproject.h"
#include "app/record/pagewidgets.h"
#include "app/record/recorddisplay.h"
#include "app/record/siteparams.h"
#include "app/shell/memolines.h"
#include "app/shell/runvalues.h"
#include "app/shell/visitsession.h"
#include "common/clock.h"
#include "common/workstation.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace cvn {

namespace {

// Where both panels stand on the Exit page, over the letters-and-note panel.
const QRect kPanelPlace(3, 203, 458, 155);
// btnCVL's right edge: "&OK" is 75 wide at 140, "&Preview/Print" 90 wide at 125.
constexpr int kCvlRight = 215;

QCheckBox *box(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QCheckBox(caption, parent), name);
}

AppMessage warningBox(const QString &text, const QString &caption)
{
    return {text, caption, MB_OK | MB_ICONWARNING};
}

} // namespace

// The page becomes the parent of this object and of both group boxes, so it owns them. The session
// is held by reference and must outlive the panels.
LetterPanels::LetterPanels(VisitSession &session, QWidget *page)
    : QObject(page)
    , m_session(session)
{
    buildCompletedVisit(page);
    buildMissedAppointment(page);
}

void LetterPanels::buildCompletedVisit(QWidget *page)
{
    gbxCA = named(new QGroupBox(QStringLiteral("Completed Visit Letter"), page), "gbxCA");
    gbxCA->setGeometry(kPanelPlace);
    // The panel lies over other controls of the page; without a filled background they would show
    // through.
    gbxCA->setAutoFillBackground(true);
    // Placed by hand: btnCVL changes width and place with its caption.
    rbMC = named(new QRadioButton(QStringLiteral("&Meds Changed"), gbxCA), "rbMC");
    rbNoMC = named(new QRadioButton(QStringLiteral("&No Med Change"), gbxCA), "rbNoMC");
    const int rowHeight = std::max(22, rbMC->sizeHint().height());
    rbMC->setGeometry(8, 18, rbMC->sizeHint().width(), rowHeight);
    // QRect::right() is the last pixel inside, so 12 more leaves a gap of 11: a button at 8 that
    // is 100 wide ends at 107, and the next starts at 119.
    rbNoMC->setGeometry(rbMC->geometry().right() + 12, 18, rbNoMC->sizeHint().width(), rowHeight);
    btnCA = named(new QPushButton(QStringLiteral("X"), gbxCA), "btnCA");
    setHint(btnCA, QStringLiteral("Click to close Completed Visit Letter dialog"));
    btnCA->setAccessibleName(QStringLiteral("Close Completed Visit Letter"));
    btnCA->setGeometry(kPanelPlace.width() - 34, 14, 28, 24);

    pnlMChange = named(new QFrame(gbxCA), "pnlMChange");
    ckbHold = box(pnlMChange, "ckbHold", QStringLiteral("&Hold dose for"));
    edtHDays = named(new QLineEdit(pnlMChange), "edtHDays");
    edtHDays->setMaxLength(1);
    edtHDays->setAccessibleName(QStringLiteral("Days to hold the dose"));
    auto *lblDays = named(new QLabel(QStringLiteral("days"), pnlMChange), "lblHDays");
    ckbTake = box(pnlMChange, "ckbTake", QStringLiteral("&Take"));
    edtTTabs = named(new QLineEdit(pnlMChange), "edtTTabs");
    edtTTabs->setMaxLength(3);
    edtTTabs->setAccessibleName(QStringLiteral("Tablets to take today"));
    auto *lblTabs = named(new QLabel(QStringLiteral("tablets today"), pnlMChange), "lblTTabs");
    ckbWS = box(pnlMChange, "ckbWS", QStringLiteral("&Just see weekly dose schedule"));
    const int editHeight = std::max(rowHeight, edtHDays->sizeHint().height());
    // Places one option, its edit and its unit label side by side from their measured widths, and
    // returns the x just past the label, which is the width this row needs.
    const auto row = [&](QCheckBox *option, QLineEdit *edit, int editWidth, QLabel *unit, int y) {
        option->setGeometry(0, y, option->sizeHint().width(), editHeight);
        edit->setGeometry(option->geometry().right() + 2, y, editWidth, editHeight);
        unit->setGeometry(edit->geometry().right() + 4, y, unit->sizeHint().width(), editHeight);
        return unit->geometry().right() + 1;
    };
    // The column is as wide as its widest row and at least 207 (215 - 8), so that it reaches
    // btnCVL's right edge. The two calls to row() also do the placing, so they are needed even
    // when their width does not win.
    int columnWidth = std::max(kCvlRight - 8, ckbWS->sizeHint().width());
    columnWidth = std::max(columnWidth, row(ckbHold, edtHDays, 24, lblDays, 0));
    columnWidth = std::max(columnWidth, row(ckbTake, edtTTabs, 36, lblTabs, editHeight + 2));
    ckbWS->setGeometry(0, 2 * (editHeight + 2), ckbWS->sizeHint().width(), editHeight);
    pnlMChange->setGeometry(8, 18 + rowHeight + 4, columnWidth, 3 * (editHeight + 2));
    pnlMChange->hide();

    // The letter's text to the right of the options; its box under it.
    const int textLeft = std::max(8 + columnWidth + 10, rbNoMC->geometry().right() + 10);
    // The text takes what the options leave. With a column of 207 and radio buttons ending further
    // left, textLeft is 8 + 207 + 10 = 225 and the width 458 - 8 - 225 = 225; wider options make
    // the memo narrower.
    const int textWidth = kPanelPlace.width() - 8 - textLeft;
    lblCL = named(new QLabel(QStringLiteral("Edit/Add Text"), gbxCA), "lblCL");
    memCL = named(new QPlainTextEdit(gbxCA), "memCL");
    nameBy(lblCL, memCL);
    memCL->setTabChangesFocus(true);
    lblCL->setGeometry(textLeft, 18, btnCA->x() - 4 - textLeft, lblCL->sizeHint().height());
    ckbCAInclInst = box(gbxCA, "ckbCAInclInst", QStringLiteral("Include in Note?"));
    ckbCAInclInst->setAccessibleName(QStringLiteral("Include letter instructions in note?"));
    // The lower part is placed from the bottom up: a row of 22 puts the check box at 155 - 6 - 22
    // = 127, and the memo fills the space between it and the label or close button, whichever
    // reaches lower.
    const int boxTop = kPanelPlace.height() - 6 - rowHeight;
    ckbCAInclInst->setGeometry(textLeft, boxTop, ckbCAInclInst->sizeHint().width(), rowHeight);
    const int memoTop = std::max(lblCL->geometry().bottom(), btnCA->geometry().bottom()) + 3;
    memCL->setGeometry(textLeft, memoTop, textWidth, boxTop - 2 - memoTop);
    lblCL->hide();
    memCL->hide();

    btnCVL = named(new QPushButton(gbxCA), "btnCVL");
    // Gives the button its geometry as well as its caption, so it has to run once here, before the
    // panel is first shown.
    setCvlCaption(false);
    btnCVL->setEnabled(false);
    ckbCAInclInst->setEnabled(false);
    gbxCA->hide();
    // Down the options, through the text, then the buttons.
    QWidget *previous = rbMC;
    for (QWidget *w :
         std::initializer_list<QWidget *> {rbNoMC, ckbHold, edtHDays, ckbTake, edtTTabs, ckbWS,
                                           memCL, ckbCAInclInst, btnCVL, btnCA}) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // toggled() also fires for the radio button that loses its check; only the one gaining it may
    // start its path.
    connect(rbMC, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            rbMCClick();
    });
    connect(rbNoMC, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            rbNoMCClick();
    });
    for (QCheckBox *option : {ckbHold, ckbTake, ckbWS})
        connect(option, &QCheckBox::toggled, this,
                [this, option](bool checked) { optionToggled(option, checked); });
    connect(btnCVL, &QPushButton::clicked, this, &LetterPanels::btnCVLClick);
    connect(btnCA, &QPushButton::clicked, this, &LetterPanels::btnCAClick);
}

void LetterPanels::buildMissedAppointment(QWidget *page)
{
    gbxMA = named(new QGroupBox(QStringLiteral("Missed Appointment Letter"), page), "gbxMA");
    gbxMA->setGeometry(kPanelPlace);
    gbxMA->setAutoFillBackground(true);
    auto *grid = new QGridLayout(gbxMA);
    grid->setContentsMargins(6, 0, 6, 4);
    grid->setVerticalSpacing(2);
    auto *lblMA = named(new QLabel(QStringLiteral("Missed Appointment Date:"), gbxMA), "lblMA");
    dtpMA = named(new QDateEdit(cvn::today(), gbxMA), "dtpMA");
    dtpMA->setCalendarPopup(true);
    nameBy(lblMA, dtpMA);
    auto *lblNewAppt = named(new QLabel(QStringLiteral("New Appointment:"), gbxMA), "lblNewAppt");
    lblNAppt = named(new TQN508StaticText(gbxMA), "lblNAppt");
    // Read with its date ("New Appointment 01/05/27"), through the page's manager.
    TQN508AccessibilityManager *access = TQN508AccessibilityManager::of(page);
    // One manager serves the page, so a new one is made only when the page has none yet.
    if (!access)
        access = new TQN508AccessibilityManager(page);
    // The name is given as a function because the caption is filled in only later, by open(). The
    // buddy label's text and the date are put together from their values at the time of the call.
    access->setValueName(
        lblNAppt,
        [this, lblNewAppt]() { return cvn::spokenValue(lblNewAppt->text(), lblNAppt->caption()); },
        {lblNAppt});
    btnMAClose = named(new QPushButton(QStringLiteral("X"), gbxMA), "btnMAClose");
    btnMAClose->setAccessibleName(QStringLiteral("Close Missed Appointment Letter"));
    btnMAClose->setFixedWidth(30);
    auto *lblMAInst =
        named(new QLabel(QStringLiteral("Enter/Edit Instructions:"), gbxMA), "lblMAInst");
    memMA = named(new QPlainTextEdit(gbxMA), "memMA");
    memMA->setTabChangesFocus(true);
    nameBy(lblMAInst, memMA);
    // QPlainTextEdit has no signal for Return or for losing the focus; eventFilter() passes both
    // on to memMAReturn() and memMAExit().
    memMA->installEventFilter(this);
    ckbMAInclInst = box(gbxMA, "ckbMAInclInst", QStringLiteral("Include Instructions in Note?"));
    setHint(ckbMAInclInst,
            QStringLiteral("Click to include patient instructions in your no-show note."));
    btnMAPreview = named(new QPushButton(QStringLiteral("&Preview/Print"), gbxMA), "btnMAPreview");
    btnMAPreview->setAccessibleName(
        QStringLiteral("Preview or print the Missed Appointment Letter"));
    // The dates on the left, the instructions on the right.
    auto *dates = new QVBoxLayout;
    dates->setSpacing(2);
    dates->addWidget(lblMA);
    dates->addWidget(dtpMA, 0, Qt::AlignLeft);
    dates->addWidget(lblNewAppt);
    dates->addWidget(lblNAppt);
    dates->addStretch();
    dates->addWidget(ckbMAInclInst);
    grid->addLayout(dates, 0, 0, 3, 1);
    auto *caption = new QHBoxLayout;
    caption->addWidget(lblMAInst);
    caption->addStretch();
    caption->addWidget(btnMAClose);
    grid->addLayout(caption, 0, 1);
    grid->addWidget(memMA, 1, 1);
    grid->addWidget(btnMAPreview, 2, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    // Stays disabled until memMAExit() finds instructions typed and the note's memo empty.
    ckbMAInclInst->setEnabled(false);
    gbxMA->hide();
    QWidget::setTabOrder(dtpMA, memMA);
    QWidget::setTabOrder(memMA, ckbMAInclInst);
    QWidget::setTabOrder(ckbMAInclInst, btnMAPreview);
    QWidget::setTabOrder(btnMAPreview, btnMAClose);

    connect(btnMAPreview, &QPushButton::clicked, this, &LetterPanels::btnMAPreviewClick);
    connect(btnMAClose, &QPushButton::clicked, this,
            [this]() { close(Letter::MissedAppointment); });
}

void LetterPanels::showAddress(const ContactDisplay &contact)
{
    // The order matters: commonValues() reads these by index as adr1 to adr4.
    m_address = {contact.street1, contact.street2, contact.street3, contact.cityLine};
}

// With no callback set the note counts as empty, so the inclusion is offered.
bool LetterPanels::memoEmpty() const
{
    return !m_noteMemoEmpty || m_noteMemoEmpty();
}

// Only enables the box and never disables it; a caller that withdraws the offer, such as
// rbMCClick(), has to do that itself.
void LetterPanels::offerInclusionInNote()
{
    // The letter's text can join only a note not yet begun.
    if (memoEmpty())
        ckbCAInclInst->setEnabled(true);
}

void LetterPanels::setCvlCaption(bool print)
{
    btnCVL->setText(print ? QStringLiteral("&Preview/Print") : QStringLiteral("&OK"));
    btnCVL->setAccessibleName(print ? QStringLiteral("Preview or print the Completed Visit Letter")
                                    : QStringLiteral("Compose the letter's instructions"));
    // btnCVLClick() reads this property to choose between composing and printing. Setting it
    // together with the caption keeps what the button says and what it does in step.
    btnCVL->setProperty("prints", print);
    // The documented widths, or what the caption needs in a larger font (the style's own
    // minimum width for a push button is no need of the caption's).
    const QStyle *style = btnCVL->style();
    // The ampersand only marks the shortcut letter and is not drawn, so it is left out of the
    // measured text.
    const int needed = btnCVL->fontMetrics().horizontalAdvance(QString(btnCVL->text()).remove(u'&'))
        + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, btnCVL)
        + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, btnCVL);
    const int width = std::max(print ? 90 : 75, needed);
    const int height = std::max(25, btnCVL->sizeHint().height());
    // Extra width grows to the left: a caption that needs 110 starts at 215 - 110 = 105. A height
    // of 25 gives a top of 155 - 6 - 25 = 124.
    btnCVL->setGeometry(kCvlRight - width, kPanelPlace.height() - 6 - height, width, height);
}

// Fills the memo and reveals it with its label. The composed texts end their lines with CR LF,
// while the memo is given plain line feeds and returns them from toPlainText().
void LetterPanels::showLetterText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memCL->setPlainText(shown);
    memCL->show();
    lblCL->show();
}

// Puts the medication-change path at its first step: no text is shown, and the button waits as
// "&OK" until optionToggled() sees an option being checked.
void LetterPanels::rbMCClick()
{
    memCL->hide();
    lblCL->hide();
    pnlMChange->show();
    setCvlCaption(false);
    btnCVL->setEnabled(false);
    ckbCAInclInst->setEnabled(false);
}

// This path has no options and one fixed text, so composing is skipped: the text appears at once
// and the button goes straight to "&Preview/Print".
void LetterPanels::rbNoMCClick()
{
    memCL->clear();
    pnlMChange->hide();
    const LetterTexts texts = NoMedChangeTexts();
    m_letterText1 = texts.LetterText1;
    m_letterText2 = texts.LetterText2;
    showLetterText(m_letterText1);
    btnCVL->setEnabled(true);
    setCvlCaption(true);
    offerInclusionInNote();
}

// Makes the three check boxes exclude each other while still letting the user uncheck the last
// one, which radio buttons would not allow.
void LetterPanels::optionToggled(QCheckBox *option, bool checked)
{
    // Unchecking the other options here is no choice of the user's.
    if (m_settingOptions)
        return;
    if (checked) {
        // setChecked(false) emits toggled() at once and comes back into this method. Without the
        // flag, each box cleared here would run the unchecking branch at the end.
        m_settingOptions = true;
        for (QCheckBox *other : {ckbHold, ckbTake, ckbWS})
            if (other != option)
                other->setChecked(false);
        // Only the numbers of the options not chosen are cleared, so days typed before ckbHold is
        // checked are kept.
        if (option != ckbHold)
            edtHDays->clear();
        if (option != ckbTake)
            edtTTabs->clear();
        m_settingOptions = false;
        btnCVL->setEnabled(true);
        // A text composed for the previous option no longer fits. Going back to "&OK" makes the
        // user compose again before the letter can print.
        setCvlCaption(false);
        offerInclusionInNote();
        memCL->clear();
        return;
    }
    // Reached only when the user unchecks a box by hand. No option is left checked then, so the
    // button waits for the next choice.
    btnCVL->setEnabled(false);
    ckbCAInclInst->setEnabled(option == ckbWS);
}

void LetterPanels::btnCVLClick()
{
    if (btnCVL->property("prints").toBool())
        printCompletedVisit();
    else
        composeInstructions();
}

// The first press of btnCVL: turns the checked option into a MedChange, has ComposeMedChange()
// word it and shows the result for editing. The second press then prints.
void LetterPanels::composeInstructions()
{
    MedChange change;
    change.holdDays = edtHDays->text();
    change.tablets = edtTTabs->text();
    change.pillStrength = m_dosing ? m_dosing().pillStrength : QString();
    if (ckbHold->isChecked() || ckbTake->isChecked() || ckbWS->isChecked()) {
        // At most one box is checked, so the order of these tests decides nothing; the weekly
        // schedule is what remains when the other two are unchecked.
        change.kind = ckbHold->isChecked() ? MedChange::Kind::Hold
            : ckbTake->isChecked()         ? MedChange::Kind::Take
                                           : MedChange::Kind::WeeklySchedule;
        const ComposedLetter composed = ComposeMedChange(change, cvn::today());
        // No texts means that a needed number was left empty. The button still reads "&OK", so the
        // user can fill in the number and press it again.
        if (!composed.texts) {
            m_session.showMessage(warningBox(composed.warning, composed.warningCaption));
            return;
        }
        m_letterText1 = composed.texts->LetterText1;
        m_letterText2 = composed.texts->LetterText2;
    } else {
        // No option chosen (after "X"): the clinician writes the instructions alone.
        m_letterText1.clear();
    }
    showLetterText(m_letterText1);
    setCvlCaption(true);
}

// Gathers what both letters share, anew for each print, so that changes made on the page since the
// panel opened are included.
LetterValues LetterPanels::commonValues() const
{
    const SiteParameters &site = m_session.site();
    LetterValues v;
    v.LetterHeading = site.LetterHeading;
    v.SiteAddress1 = site.SiteAddress1;
    v.SiteAddress2 = site.SiteAddress2;
    v.SiteAddress3 = site.SiteAddress3;
    v.ClinicFax = site.ClinicFax;
    v.ClinicPhone = site.ClinicPhone;
    v.TollFreePhone = site.TollFreePhone;
    v.LetterClinicName = site.LetterClinicName;
    v.LetterSigner = site.LetterSigner;
    v.LetterSignerTitle = site.LetterSignerTitle;
    v.LetterName = m_session.values().LetterName;
    v.adr1 = m_address[0];
    v.adr2 = m_address[1];
    v.adr3 = m_address[2];
    v.adr4 = m_address[3];
    v.inrDate = m_session.visitInrDate();
    v.inrValue = m_session.visitInrValue();
    // Without a callback the schedule is a default one, with a null date and no time.
    const LetterSchedule schedule = m_schedule ? m_schedule() : LetterSchedule {};
    v.appointmentSentence =
        AppointmentSentence(schedule.nextApp, schedule.apptTime, site.ApptTimeMode);
    v.today = cvn::today();
    return v;
}

bool LetterPanels::print(const LetterJob &job)
{
    // A printer set from outside replaces both the filling of the template and the output, and its
    // result decides whether the panel closes.
    if (m_printer)
        return m_printer(job);
    ReportProject project;
    const FilledReport report =
        FillReport(project, job.folder, job.fileName, job.reportName, job.fields);
    // The template could not be filled. After false the callers return early, which keeps the
    // panel open with its text.
    if (!report.error.isEmpty()) {
        m_session.showMessage(warningBox(report.error, QStringLiteral("Letter Not Printed")));
        return false;
    }
    ReportRunner runner;
    if (m_pickPdf)
        runner.setPdfFilePicker(m_pickPdf);
    // A false result with an empty error() is a cancel and needs no message. gbxCA serves as the
    // way to the window for both letters, since both panels stand on the same page.
    if (!runner.execute(report.html, gbxCA->window()) && !runner.error().isEmpty())
        m_session.showMessage(warningBox(runner.error(), QStringLiteral("Letter Not Printed")));
    return true;
}

void LetterPanels::printCompletedVisit()
{
    // The memo as the user left it is what prints, not m_letterText1, which holds the text before
    // editing.
    const QString addText = memCL->toPlainText();
    CompletedVisitValues visit;
    if (m_dosing) {
        const LetterDosing dosing = m_dosing();
        visit.tablets = dosing.tablets;
        visit.milligrams = dosing.milligrams;
        visit.pillStrength = dosing.pillStrength;
    }
    visit.AddText = addText;
    // The second text is not shown in the memo; it goes into the letter as it was composed.
    visit.LetterText2 = m_letterText2;
    visit.ProviderName = m_session.values().ProviderName;
    const LetterJob job {m_session.site().ReportTemplateFolder, QStringLiteral("CVisit.rav"),
                         QStringLiteral("VComp"), CompletedVisitFields(commonValues(), visit)};
    if (!print(job))
        return;
    // Stored before close(), so that a receiver of closed() already finds the instructions of this
    // letter.
    m_letterInstructions = {addText};
    close(Letter::CompletedVisit);
}

// Closes without printing and clears the choices for the next opening. rbMC stays checked with its
// options in view, while rbNoMC is unchecked: toggled() fires only on a change, so a new click on
// it could not bring its text back otherwise.
void LetterPanels::btnCAClick()
{
    if (rbMC->isChecked()) {
        pnlMChange->show();
        // The boxes are cleared by code here, so optionToggled() must stay out of it.
        m_settingOptions = true;
        for (QCheckBox *option : {ckbHold, ckbTake, ckbWS})
            option->setChecked(false);
        m_settingOptions = false;
        edtHDays->clear();
        edtTTabs->clear();
        m_letterText1.clear();
        memCL->hide();
        lblCL->hide();
    } else if (rbNoMC->isChecked()) {
        memCL->clear();
        // A checked radio button unchecks only outside its exclusive group.
        rbNoMC->setAutoExclusive(false);
        rbNoMC->setChecked(false);
        rbNoMC->setAutoExclusive(true);
        pnlMChange->hide();
        memCL->hide();
        lblCL->hide();
        m_letterText1.clear();
    }
    // Enabled although no option is checked: when "Meds Changed" was chosen, pressing "&OK" on the
    // next opening gives an empty memo for the clinician's own words.
    btnCVL->setEnabled(true);
    setCvlCaption(false);
    offerInclusionInNote();
    close(Letter::CompletedVisit);
}

bool LetterPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memMA) {
        if (event->type() == QEvent::KeyPress) {
            // Return is the main key and Enter the one on the number pad. The filter runs before
            // the memo handles the key, so memMAReturn() counts the lines without the new break.
            const auto key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                memMAReturn();
        } else if (event->type() == QEvent::FocusOut) {
            // A box or another window taking the focus is no leaving of the memo.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                memMAExit();
        }
    }
    // The base class returns false, so the memo still receives the key or focus event.
    return QObject::eventFilter(watched, event);
}

void LetterPanels::memMAReturn()
{
    // The line break is entered all the same.
    if (memoLines(memMA->toPlainText()).size() > 5)
        m_session.showMessage(
            warningBox(QStringLiteral("Space on letter will not accept more than 5 lines of "
                                      "text."),
                       QStringLiteral("Line Limit Exceded")));
}

// Offers the inclusion when the user leaves the memo with something typed in it and the note not
// yet begun, and leads the focus to the check box.
void LetterPanels::memMAExit()
{
    if (memMA->toPlainText().isEmpty() || !memoEmpty())
        return;
    ckbMAInclInst->setEnabled(true);
    // Once the focus has left: moving it inside its own change would undo that change.
    QTimer::singleShot(0, ckbMAInclInst, [this]() {
        // The focus may have left because the panel was being closed; by the time this runs the
        // box can be hidden and must not take the focus.
        if (ckbMAInclInst->isVisible())
            ckbMAInclInst->setFocus(Qt::OtherFocusReason);
    });
}

void LetterPanels::btnMAPreviewClick()
{
    // Written to the visit's values before the letter is made, so it does not depend on the
    // outcome of print().
    m_session.values().ApptAdherenceCode = 3;
    const QString instructions = memMA->toPlainText();
    const LetterJob job {m_session.site().ReportTemplateFolder, QStringLiteral("MAppt.rav"),
                         QStringLiteral("rptNoShow"),
                         MissedAppointmentFields(commonValues(), {dtpMA->date(), instructions})};
    if (!print(job))
        return;
    m_letterInstructions = {instructions};
    close(Letter::MissedAppointment);
}

void LetterPanels::open(Letter letter)
{
    QGroupBox *shown = letter == Letter::CompletedVisit ? gbxCA : gbxMA;
    QGroupBox *other = letter == Letter::CompletedVisit ? gbxMA : gbxCA;
    // Hidden directly and not through close(), so switching panels emits no closed() and the page
    // does not take its controls back.
    other->hide();
    shown->show();
    shown->raise();
    if (letter == Letter::CompletedVisit) {
        rbMC->setFocus(Qt::OtherFocusReason);
        return;
    }
    // QDateEdit ignores an invalid date, so when the session has none the field keeps the date it
    // showed before. The user can still change the date before printing.
    dtpMA->setDate(m_session.values().NextDrawDateTime.date());
    const LetterSchedule schedule = m_schedule ? m_schedule() : LetterSchedule {};
    lblNAppt->setCaption(shortDateText(schedule.nextApp));
    dtpMA->setFocus(Qt::OtherFocusReason);
}

bool LetterPanels::isOpen() const
{
    // isHidden() looks at the panel's own state. isVisible() would also be false for an open panel
    // while the page around it is not shown.
    return !gbxCA->isHidden() || !gbxMA->isHidden();
}

// Closing a panel does not uncheck its box, so the page can still ask this after closed().
bool LetterPanels::instructionsIncludedInNote() const
{
    return ckbCAInclInst->isChecked() || ckbMAInclInst->isChecked();
}

void LetterPanels::close(Letter letter)
{
    (letter == Letter::CompletedVisit ? gbxCA : gbxMA)->hide();
    // Emitted after the hiding, so isOpen() no longer counts this panel when the receivers run.
    Q_EMIT closed(letter);
}

} // namespace cvn
