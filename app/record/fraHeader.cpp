/*
 * Lays out the patient header in a frame of fixed size and fills it from the record, the
 * preferences and the session. Most controls are placed by hand, with widths measured from the
 * font so that longer captions push their neighbours instead of being cut. Goal, indication and
 * code are kept in their controls, and fillHeading() reads them from there. showFlags(),
 * showAppliedPreferences() and showDischarge() write partly the same labels, so the last call
 * decides what is seen. colourLastInr() also stores the goal's bounds in the run values.
 */
#include "app/record/fraHeader.h"

#include "app/record/heading.h"
#include "app/record/inrgoal.h"
#include "app/record/pagewidgets.h"
#include "app/record/recorddata.h"
#include "app/shell/visitsession.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty {} makes a QRect of no size, which is not valid; the widget then keeps its geometry,
// for a layout or a later setGeometry() to set.
template<typename W>
W *named(W *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    if (geometry.isValid())
        widget->setGeometry(geometry);
    return widget;
}

// Measures each text with 4 pixels to spare and returns the largest: texts of 90 and 112 pixels
// give 116. An empty list gives 0.
int widestText(const QFontMetrics &fm, std::initializer_list<const char16_t *> texts)
{
    int widest = 0;
    for (const char16_t *text : texts)
        widest = std::max(widest, fm.horizontalAdvance(QString::fromUtf16(text)) + 4);
    return widest;
}

// Changes only the text colour; the rest of the label's palette is kept, so its background stays
// as it was.
void paintText(QWidget *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The header's own texts.
constexpr const char16_t *kNoMachineMessages =
    u"Pt has not given permission to leave anticoag messages on answering machine. ";
constexpr const char16_t *kMachineMessages =
    u"OK to leave anticoag information on answering machine. ";
constexpr const char16_t *kContactCaption = u"Official Contact Information";
constexpr const char16_t *kHomePhone = u"Home Phone:";
constexpr const char16_t *kWorkPhone = u"Work Phone:";

// A text cut to the width it has; the whole text stays its tip and accessible name.

} // namespace

TfraHeader::TfraHeader(cvn::VisitSession &session, QWidget *parent)
    : QFrame(parent)
    , m_session(session)
{
    buildControls();
    wireChoices();
}

void TfraHeader::buildControls()
{
    setObjectName(QStringLiteral("pnlTop"));
    setFrameShape(QFrame::StyledPanel);
    // The coordinates below are pixels inside this frame. The contents end at x = 604, as the
    // right column does with 408 + 196, which leaves a small margin.
    setFixedSize(609, kHeight);

    // Top row: name, SSN, the complexity flag and the last INR panel.
    lblPname = named(new TQN508StaticText(this), "lblPname", {8, 4, 296, 20});
    QFont bold = lblPname->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblPname->setFont(bold);
    lblSSN = named(new TQN508StaticText(this), "lblSSN", {308, 4, 96, 20});
    pnlINR = named(new QFrame(this), "pnlINR", {412, 3, 192, 24});
    pnlINR->setFrameShape(QFrame::StyledPanel);
    pnlINR->setAutoFillBackground(true);
    auto *inr = new QHBoxLayout(pnlINR);
    inr->setContentsMargins(4, 0, 4, 0);
    inr->setSpacing(4);
    lblLastINR = named(new QLabel(QStringLiteral("Last INR:"), pnlINR), "lblLastINR", {});
    lblINRval = named(new TQN508StaticText(pnlINR), "lblINRval", {});
    lblINRdt = named(new TQN508StaticText(pnlINR), "lblINRdt", {});
    // Widths for the longest value and date expected, so that neither is cut in the narrow panel;
    // the value's stretch takes what is left over.
    lblINRval->setMinimumWidth(
        lblINRval->fontMetrics().horizontalAdvance(QStringLiteral(">10.0 ")));
    lblINRdt->setMinimumWidth(
        lblINRdt->fontMetrics().horizontalAdvance(QStringLiteral("12/31/2026")));
    inr->addWidget(lblLastINR);
    inr->addWidget(lblINRval, 1);
    inr->addWidget(lblINRdt);

    // The automatic indications share the bottom row.
    lblAutoPrimIndicCap = named(new QLabel(QStringLiteral("Primary Indication:"), this),
                                "lblAutoPrimIndicCap", {8, 186, 116, 18});
    lblAutoPrimIndic = named(new TQN508StaticText(this), "lblAutoPrimIndic", {126, 186, 176, 18});
    lblAutoSecIndicCap = named(new QLabel(QStringLiteral("Secondary Indication:"), this),
                               "lblAutoSecIndicCap", {304, 186, 132, 18});
    lblAutoSecIndic = named(new TQN508StaticText(this), "lblAutoSecIndic", {438, 186, 164, 18});
    for (QWidget *w :
         {static_cast<QWidget *>(lblAutoPrimIndicCap), static_cast<QWidget *>(lblAutoPrimIndic),
          static_cast<QWidget *>(lblAutoSecIndicCap), static_cast<QWidget *>(lblAutoSecIndic)})
        w->hide();

    // The caption column is as wide as its longest caption, the new patient's "* " included.
    const int captions = std::max(
        116,
        widestText(fontMetrics(),
                   {u"* Primary Indication:", u"Add'l Indication:", u"Clinic:", u"INR Goal:"}));
    // With captions at their least width of 116 the boxes start at 8 + 116 + 2 = 126, and cbxIndic
    // gets 402 - 126 = 276 pixels. A larger font moves the boxes right and narrows those that run
    // to columnRight.
    const int boxX = 8 + captions + 2;
    // The left column ends where the contact group begins.
    const int columnRight = 402;

    lblIndication = named(new QLabel(QStringLiteral("Primary Indication:"), this), "lblIndication",
                          {8, 58, captions, 22});
    cbxIndic = named(new TQXComboBox(this), "cbxIndic", {boxX, 58, columnRight - boxX, 22});
    cbxIndic->setDropDownCount(10);
    cbxIndic->setPieces(QStringLiteral("1"));
    cbxIndic->setSorted(false);
    cbxIndic->setSynonymChars(QStringLiteral("<>"));
    cbxIndic->setCaption(QStringLiteral("Primary Indication"));
    lblIndication->setBuddy(cbxIndic->editBox());

    lblGoal =
        named(new QLabel(QStringLiteral("INR &Goal:"), this), "lblGoal", {8, 86, captions, 22});
    cbxINRGoal = named(new QComboBox(this), "cbxINRGoal", {boxX, 86, 94, 22});
    cbxINRGoal->setEditable(true);
    // A range typed by hand stays in the edit field and is not added to the list.
    cbxINRGoal->setInsertPolicy(QComboBox::NoInsert);
    cbxINRGoal->addItems(cvn::goalRangeItems());
    // Filling an empty combo box selects its first item. Taking that back leaves the text empty,
    // which colourLastInr() reads as no goal.
    cbxINRGoal->setCurrentIndex(-1);
    lblGoal->setBuddy(cbxINRGoal);

    // The indication's code stands on the goal row, where the column has room for it.
    const int codeX = boxX + 102;
    lblICD9 = named(new QLabel(QStringLiteral("Code:"), this), "lblICD9",
                    {codeX, 86, fontMetrics().horizontalAdvance(QStringLiteral("Code:")) + 4, 22});
    // QRect::right() is the last pixel inside, one less than left plus width. A label at 228 that
    // is 40 wide has right() 267, so the box starts at 270 with two free pixels between.
    const int codeBoxX = lblICD9->geometry().right() + 3;
    edtICD9 = named(new QLineEdit(this), "edtICD9", {codeBoxX, 86, columnRight - codeBoxX, 22});
    // textChanged also fires when the program sets the text, which is what is needed here: the
    // field is read-only and is filled by setText().
    connect(edtICD9, &QLineEdit::textChanged, this, &TfraHeader::indicationCodeChanged);
    // Filled from the indication, read-only; reached with Tab after the goal, so that a
    // keyboard user can read and copy the code.
    edtICD9->setReadOnly(true);
    edtICD9->setFocusPolicy(Qt::StrongFocus);

    // Agreement and complexity, then the message permissions across the whole width, the
    // incomplete entry at the end of the first.
    lblSign =
        named(new TQN508StaticText(QStringLiteral("Pt does not have a signed agreement."), this),
              "lblSign", {});
    lblSign->setGeometry(
        8, 116, widestText(lblSign->fontMetrics(), {u"Pt does not have a signed agreement."}), 18);
    QFont flagFont = font();
    flagFont.setBold(true);
    lblComplex = named(new QLabel(QStringLiteral("Complex Patient"), this), "lblComplex", {});
    lblComplex->setFont(flagFont);
    // Wide enough for both captions, since showFlags() and showDischarge() swap the text without
    // placing the label again.
    lblComplex->setGeometry(
        lblSign->geometry().right() + 8, 116,
        widestText(lblComplex->fontMetrics(), {u"Complex Patient", u"Inactive Patient"}), 18);
    paintText(lblComplex, Qt::red);
    lblComplex->hide();
    lblMSG =
        named(new TQN508StaticText(QString::fromUtf16(kNoMachineMessages), this), "lblMSG", {});
    lblMSG->setGeometry(
        8, 148, widestText(lblMSG->fontMetrics(), {kNoMachineMessages, kMachineMessages}), 18);
    lblTemp = named(new QLabel(QStringLiteral("Incomplete Entry"), this), "lblTemp", {});
    lblTemp->setFont(flagFont);
    const int tempWidth = widestText(lblTemp->fontMetrics(), {u"Incomplete Entry"});
    // Stands 6 pixels after the message but never runs past x = 604. With a width of 100, a
    // message ending at 440 puts it at 446; one ending at 520 would give 526, so 504 is taken.
    lblTemp->setGeometry(std::min(lblMSG->geometry().right() + 6, 604 - tempWidth), 148, tempWidth,
                         18);
    paintText(lblTemp, Qt::red);
    lblTemp->hide();
    // The people who may take a message: one line, the whole list in its tip.
    sbxPMsg = named(new QFrame(this), "sbxPMsg", {8, 166, 596, 18});
    auto *people = new QHBoxLayout(sbxPMsg);
    people->setContentsMargins(0, 0, 0, 0);
    lblPMsg = named(new TQN508StaticText(sbxPMsg), "lblPMsg", {});
    people->addWidget(lblPMsg);
    sbxPMsg->hide();

    // The contact group and the other goal range take turns in the right column.
    const QRect rightColumn(408, 28, 196, 118);
    gbxContactInfo = named(new QGroupBox(QString::fromUtf16(kContactCaption), this),
                           "gbxContactInfo", rightColumn);
    auto *contact = new QVBoxLayout(gbxContactInfo);
    contact->setContentsMargins(6, 0, 4, 2);
    contact->setSpacing(0);
    // Each pair holds the address of a member and its object name, so the loop can create the
    // label and store it in that member. The order of the pairs is the order of the lines from top
    // to bottom.
    for (auto [label, name] :
         {std::pair {&lblSadr1, "lblSadr1"}, std::pair {&lblSadr2, "lblSadr2"},
          std::pair {&lblSadr3, "lblSadr3"}, std::pair {&lblCSZ, "lblCSZ"},
          std::pair {&lblHfone, "lblHfone"}, std::pair {&lblWfone, "lblWfone"}}) {
        *label = named(new TQN508StaticText(gbxContactInfo), name, {});
        contact->addWidget(*label);
    }
    lblHfone->setCaption(QString::fromUtf16(kHomePhone));
    lblWfone->setCaption(QString::fromUtf16(kWorkPhone));
    contact->addStretch();

    gbxINRset = named(new QGroupBox(QStringLiteral("Set Other Goal Range"), this), "gbxINRset",
                      rightColumn);
    // Two bounds under each other, the buttons below them.
    auto *lblMin = named(new QLabel(QStringLiteral("&Minimum:"), gbxINRset), "lblMin", {});
    auto *lblMax = named(new QLabel(QStringLiteral("M&aximum:"), gbxINRset), "lblMax", {});
    // The bounds line up behind the wider caption. Hints of 50 and 54 give 8 + 54 + 4 = 66; the
    // captions are then 66 - 12 = 54 wide and end 4 pixels before the fields.
    const int boundX = 8 + std::max(lblMin->sizeHint().width(), lblMax->sizeHint().width()) + 4;
    lblMin->setGeometry(8, 24, boundX - 12, 22);
    lblMax->setGeometry(8, 52, boundX - 12, 22);
    edtMin = named(new QLineEdit(gbxINRset), "edtMin", {boundX, 24, 50, 22});
    edtMax = named(new QLineEdit(gbxINRset), "edtMax", {boundX, 52, 50, 22});
    // The buddies make the underlined letters work: Alt+M goes to the minimum and Alt+A to the
    // maximum, as both captions begin with M.
    lblMin->setBuddy(edtMin);
    lblMax->setBuddy(edtMax);
    btnNGOK = named(new QPushButton(QStringLiteral("OK"), gbxINRset), "btnNGOK", {8, 84, 56, 26});
    btnNGClose = named(new QPushButton(QStringLiteral("X"), gbxINRset), "btnNGClose",
                       {btnNGOK->geometry().right() + 6, 84, 30, 26});
    // A screen reader would otherwise say only "X".
    btnNGClose->setAccessibleName(QStringLiteral("Close the other goal range"));
    gbxINRset->hide();

    lblSite = named(new QLabel(QStringLiteral("&Clinic:"), this), "lblSite", {8, 30, captions, 22});
    cbxSite = named(new TQXComboBox(this), "cbxSite", {boxX, 30, 214, 22});
    cbxSite->setPieces(QStringLiteral("1"));
    cbxSite->setSorted(true);
    cbxSite->setListItemsOnly(true);
    cbxSite->setCaption(QStringLiteral("Clinic"));
    lblSite->setBuddy(cbxSite->editBox());

    // The clinic box is created last although it stands on top. Tab follows the order of creation
    // unless told otherwise, so the order seen on the screen is set here.
    setTabOrder(cbxSite, cbxIndic);
    setTabOrder(cbxIndic, cbxINRGoal);
    setTabOrder(cbxINRGoal, edtICD9);

    // Runs last because it hands the controls to the manager, and these pointers have to be set by
    // then.
    nameControls();
}

void TfraHeader::nameControls()
{
    m_access = new TQN508AccessibilityManager(this);
    m_access->setAccessibleText(cbxINRGoal, QStringLiteral("INR Goal Range"));
    m_access->setAccessibleText(edtICD9, QStringLiteral("Indication diagnosis code"));
    // The value labels name what they show.
    m_access->setValueName(lblPname,
                           [this]() {
                               // Before a record is shown the caption is empty, and a control
                               // without a name would be read as nothing; the fallback says what
                               // belongs here.
                               const QString name = lblPname->caption().trimmed();
                               return name.isEmpty() ? QStringLiteral("Patient name") : name;
                           },
                           {lblPname});
    m_access->setValueName(
        lblSSN, [this]() { return cvn::spokenValue(QStringLiteral("SSN"), lblSSN->caption()); },
        {lblSSN});
    // The value is spoken together with its date, as in "on 12/31/2026", but only when both are
    // filled. Both labels are listed because the name depends on both captions.
    m_access->setValueName(lblINRval,
                           [this]() {
                               QString spoken =
                                   cvn::spokenValue(lblLastINR->text(), lblINRval->caption());
                               if (!lblINRval->caption().trimmed().isEmpty()
                                   && !lblINRdt->caption().trimmed().isEmpty())
                                   spoken += QStringLiteral(" on ") + lblINRdt->caption().trimmed();
                               return spoken;
                           },
                           {lblINRval, lblINRdt});
    m_access->setValueName(lblINRdt,
                           [this]() {
                               return cvn::spokenValue(cvn::spokenCaption(lblLastINR->text())
                                                           + QStringLiteral(" date"),
                                                       lblINRdt->caption());
                           },
                           {lblINRdt});
    m_access->setValueName(lblAutoPrimIndic,
                           [this]() {
                               return cvn::spokenValue(lblAutoPrimIndicCap->text(),
                                                       lblAutoPrimIndic->caption());
                           },
                           {lblAutoPrimIndic});
    m_access->setValueName(lblAutoSecIndic,
                           [this]() {
                               return cvn::spokenValue(lblAutoSecIndicCap->text(),
                                                       lblAutoSecIndic->caption());
                           },
                           {lblAutoSecIndic});
    // The flags are read as shown, without their trailing blanks.
    for (TQN508StaticText *flag : {lblSign, lblMSG})
        m_access->setValueName(flag, [flag]() { return flag->caption().trimmed(); }, {flag});
}

void TfraHeader::setStaticTextTabStops()
{
    m_access->applyScreenReader(true);
}

void TfraHeader::showContact(const cvn::ContactDisplay &contact)
{
    // Written in both cases, so that a usual address shown after a temporary one gets its title
    // back.
    gbxContactInfo->setTitle(contact.temporaryAddress ? QStringLiteral("TEMPORARY address:")
                                                      : QString::fromUtf16(kContactCaption));
    // The group's inner width, less its layout's margins.
    const int width = gbxContactInfo->contentsRect().width() - 10;
    cvn::showWhole(lblSadr1, contact.street1, width);
    cvn::showWhole(lblSadr2, contact.street2, width);
    cvn::showWhole(lblSadr3, contact.street3, width);
    cvn::showWhole(lblCSZ, contact.cityLine, width);
    // The caption is part of the label's text, so it is put in front again each time; with no
    // number the caption alone remains.
    cvn::showWhole(lblHfone, QString::fromUtf16(kHomePhone) + u' ' + contact.homePhone + u' ',
                   width);
    cvn::showWhole(lblWfone, QString::fromUtf16(kWorkPhone) + u' ' + contact.workPhone + u' ',
                   width);
}

void TfraHeader::showRecordChoices(const QString &goalRange, const QString &indicationText,
                                   const QString &indicationCode)
{
    // An empty goal or indication leaves the control and the chart title as they are. The goal
    // goes in as edit text, so a range that is not in the list can be shown too.
    if (!goalRange.isEmpty()) {
        cbxINRGoal->setEditText(goalRange);
        m_session.setChartTitle(cvn::chartTitleForGoal(goalRange));
    }
    if (!indicationText.isEmpty()) {
        // As if typed: the matching item is chosen and its change sets the code.
        cbxIndic->setTextAutoComplete(indicationText);
        chooseIndication();
        // Asked only after chooseIndication(), so a code that came with the item wins and the
        // record's code merely fills a gap.
        if (edtICD9->text().isEmpty())
            edtICD9->setText(indicationCode);
    }
}

void TfraHeader::markNewPatientFields()
{
    cvn::markRequired(cbxIndic->editBox());
    cvn::markRequired(cbxINRGoal, lblGoal);
    // The label is passed along so that the caption can be marked together with its field.
    cvn::markRequired(cbxSite->editBox(), lblSite);
}

void TfraHeader::colourLastInr()
{
    // Only against a goal: without one the panel keeps its colours.
    if (cbxINRGoal->currentText().isEmpty())
        return;
    const cvn::InrColouring c =
        cvn::colourLastInr(m_session.visitInrValue(), cbxINRGoal->currentText());
    // The bounds are stored before the colour is looked at, so they reach the run values even when
    // the panel stays unchanged. A bound that was not worked out leaves the earlier one in place.
    if (c.goalLow)
        m_session.values().GoalLow = *c.goalLow;
    if (c.goalHigh)
        m_session.values().GoalHigh = *c.goalHigh;
    // Keeps the colours from the last call; they are not put back to the frame's original ones.
    if (c.colour == cvn::InrColour::Unchanged)
        return;
    const bool inGoal = c.colour == cvn::InrColour::InGoal;
    QPalette panel = pnlINR->palette();
    // Money green in goal, red out of it (white texts on red).
    panel.setColor(QPalette::Window, inGoal ? QColor(0xC0, 0xDC, 0xC0) : QColor(Qt::red));
    pnlINR->setPalette(panel);
    // The labels carry their own text colour, so each is painted to stay readable on the new
    // background; black has to be set again after an earlier red.
    for (QWidget *label : std::initializer_list<QWidget *> {lblLastINR, lblINRval, lblINRdt})
        paintText(label, inGoal ? QColor(Qt::black) : QColor(Qt::white));
}

void TfraHeader::showAppliedPreferences(const cvn::ApplyResult &applied)
{
    lblMSG->setCaption(applied.machineMessageText);
    // Without a value the flag stays as it was. Only its visibility changes here; the words are
    // those last set by showFlags() or showDischarge().
    if (applied.showComplex)
        lblComplex->setVisible(*applied.showComplex);
    lblSign->setCaption(applied.agreementText);
    QString people = applied.peopleMessage;
    people.replace(QStringLiteral("&&"), QStringLiteral("&"));
    cvn::showWhole(lblPMsg, people, sbxPMsg->width());
    // Tested on the text itself, so the line disappears when the last person is taken off the
    // list.
    sbxPMsg->setVisible(!people.isEmpty());
}

void TfraHeader::fillHeading(cvn::HeadingInputs &in) const
{
    // The current text also covers a range typed by hand, which an index into the list would miss.
    in.goalText = cbxINRGoal->currentText();
    in.indicationText = cbxIndic->text();
    in.indicationCode = edtICD9->text();
}

// With false the flag is hidden and its words go back to "Complex Patient", so that
// showAppliedPreferences(), which changes no words, can show it again correctly.
void TfraHeader::showDischarge(bool discharged)
{
    lblComplex->setText(discharged ? QStringLiteral("Inactive Patient")
                                   : QStringLiteral("Complex Patient"));
    lblComplex->setVisible(discharged);
}

void TfraHeader::showFlags(const cvn::HeaderFlags &flags)
{
    // Level 1 shows "Complex Patient" and level 2 "Inactive Patient". Any other level hides the
    // flag but still leaves it with the first text, for a later call that only makes it visible.
    lblComplex->setText(flags.complexityLevel == 2 ? QStringLiteral("Inactive Patient")
                                                   : QStringLiteral("Complex Patient"));
    lblComplex->setVisible(flags.complexityLevel == 1 || flags.complexityLevel == 2);
    lblMSG->setCaption(
        QString::fromUtf16(flags.machineMessagesAllowed ? kMachineMessages : kNoMachineMessages));
    // Three states: "Y", "N" and anything else, an empty answer included, which gets the wording
    // the label was built with.
    if (flags.signedAgreement == u"Y")
        lblSign->setCaption(QStringLiteral("Pt has a signed agreement."));
    else if (flags.signedAgreement == u"N")
        lblSign->setCaption(QStringLiteral("NO signed agreement."));
    else
        lblSign->setCaption(QStringLiteral("Pt does not have a signed agreement."));
    // The people are plain text: "&&" shows one ampersand only where mnemonics are drawn.
    QString people = flags.peopleText;
    people.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // The opening words are added only to a list that has someone in it; added without the test,
    // they would keep the text from ever being empty and the line below would always show.
    if (!people.isEmpty())
        people.prepend(QStringLiteral("OK to leave anticoag message with "));
    // The width comes from the frame, which is fixed, and not from the label, whose size follows
    // its layout.
    cvn::showWhole(lblPMsg, people, sbxPMsg->width());
    sbxPMsg->setVisible(!people.isEmpty());
    lblTemp->setVisible(flags.incompleteEntry);
}
