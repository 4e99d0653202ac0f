/*
 * Shows a grid of Yes and No check boxes, one pair per question, and keeps them in step with a
 * rules object that holds the actual state. Conditions and stored answers go into the rules, a
 * click is passed to them, and after each of these changes all boxes are redrawn from what they
 * report. Answers are read back from the rules too, never from the widgets.
 */
#include "encounter/fraVisitRelated.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using cvn::RelatedBox;
using cvn::SCQuestion;

// The rows as the frame shows them, with each box's name and caption.
struct Row
{
    // Links the row to its two slots in m_boxes and to the rules. The order of kRows sets the
    // display, tab and first-focus order; it need not match the numeric order of the questions.
    SCQuestion question;
    const char *yesName;
    const char16_t *yesCaption;
    const char *noName;
    const char16_t *noCaption;
};
// The captions are the clinic's own, spacing included.
const Row kRows[] = {
    {cvn::SC, "chkSCYes", u"Service Connected Condition     Yes", "chkSCNo",
     u"Service Connected Condition    No"},
    {cvn::CV, "chkCVYes", u"Combat Vet (Combat Related)     Yes", "chkCVNo",
     u"Combat Vet (Combat Related)    No"},
    {cvn::AO, "chkAOYes", u"Agent Orange Exposure     Yes", "chkAONo",
     u"Agent Orange Exposure    No"},
    {cvn::IR, "chkIRYes", u"Ionizing Radiation Exposure     Yes", "chkIRNo",
     u"Ionizing Radiation Exposure    No"},
    {cvn::EC, "chkECYes", u"Southwest Asia Conditions     Yes", "chkECNo",
     u"Southwest Asia Conditions     No"},
    {cvn::SHAD, "chkSHDYes", u"Shipboard Hazard and Defense     Yes", "chkSHDNo",
     u"Shipboard Hazard and Defense     No"},
    {cvn::MST, "chkMSTYes", u"MST     Yes", "chkMSTNo", u"MST     No"},
    {cvn::HNC, "chkHNCYes", u"Head and/or Neck Cancer    Yes", "chkHNCNo",
     u"Head and/or Neck Cancer    No"},
};

int slot(RelatedBox b)
{
    // Each question takes two neighbouring slots, Yes before No: question value 3 gives 6 and 7.
    // The values must fit the size of m_boxes, or at() throws.
    return b.question * 2 + (b.yes ? 0 : 1);
}

} // namespace

TfraVisitRelated::TfraVisitRelated(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fraVisitRelated"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    gbVisitRelatedTo = new QGroupBox(QStringLiteral("Visit Related To"), this);
    gbVisitRelatedTo->setObjectName(QStringLiteral("gbVisitRelatedTo"));
    outer->addWidget(gbVisitRelatedTo);

    auto *grid = new QGridLayout(gbVisitRelatedTo);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    lblSCYes = new QLabel(QStringLiteral("Yes"), gbVisitRelatedTo);
    lblSCYes->setObjectName(QStringLiteral("lblSCYes"));
    lblSCNo = new QLabel(QStringLiteral("No"), gbVisitRelatedTo);
    lblSCNo->setObjectName(QStringLiteral("lblSCNo"));
    grid->addWidget(lblSCYes, 0, 0, Qt::AlignHCenter);
    grid->addWidget(lblSCNo, 0, 1, Qt::AlignLeft);

    QWidget *previous = nullptr;
    // Row 0 holds the Yes and No headings, so the questions begin at 1.
    int row = 1;
    for (const Row &r : kRows) {
        auto *yes = new QCheckBox(gbVisitRelatedTo);
        yes->setObjectName(QString::fromLatin1(r.yesName));
        // The Yes box shows the box alone; its caption is what a screen reader says.
        yes->setAccessibleName(QString::fromUtf16(r.yesCaption));
        auto *no = new QCheckBox(QString::fromUtf16(r.noCaption), gbVisitRelatedTo);
        no->setObjectName(QString::fromLatin1(r.noName));
        const RelatedBox yesId {r.question, true};
        const RelatedBox noId {r.question, false};
        yes->setProperty("tag", yesId.tag());
        no->setProperty("tag", noId.tag());
        m_boxes.at(slot(yesId)) = yes;
        m_boxes.at(slot(noId)) = no;
        grid->addWidget(yes, row, 0, Qt::AlignHCenter);
        grid->addWidget(no, row, 1);
        for (QCheckBox *b : {yes, no}) {
            connect(b, &QCheckBox::clicked, this,
                    [this, b](bool checked) { chkClick(b, checked); });
            // Chains the boxes for the Tab key along each row, Yes and then No, before going down.
            // The first box has no predecessor and starts the chain.
            if (previous)
                setTabOrder(previous, b);
            previous = b;
        }
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // After the loop, row is one past the last question: eight questions leave it at 9. The
    // stretch there takes up spare height, so the rows stay together at the top.
    grid->setRowStretch(row, 1);
    showBoxes();
}

QCheckBox *TfraVisitRelated::box(RelatedBox which) const
{
    return m_boxes.at(slot(which));
}

// Tells the rules which questions apply. The dialog calls this before InitRelated, so the stored
// answers are loaded with the conditions already known.
void TfraVisitRelated::InitAllow(const TSCConditions &SCCond)
{
    m_rules.InitAllow(SCCond);
    showBoxes();
}

void TfraVisitRelated::InitRelated(const TDSNData &DSNData)
{
    m_rules.InitRelated(DSNData);
    showBoxes();
}

void TfraVisitRelated::GetRelated(TDSNData &DSNData) const
{
    // Writes the rules' state into the caller's record and leaves the boxes as they are, so it can
    // be called again after a missing answer.
    m_rules.GetRelated(DSNData);
}

bool TfraVisitRelated::scYesChecked() const
{
    return m_rules.checked({cvn::SC, true});
}

void TfraVisitRelated::focusFirstBox()
{
    for (const Row &r : kRows) {
        for (bool yes : {true, false}) {
            QCheckBox *b = box({r.question, yes});
            // Disabled boxes are passed over, so focus lands on the first question that can be
            // answered, on No if only that box is enabled. With nothing enabled the focus stays
            // where it was.
            if (b->isEnabled()) {
                b->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
}

// Finds which question and side the box stands for by comparing pointers, then lets the rules
// decide. All boxes are refreshed afterwards, because an answer may alter the state of others, and
// the clicked box itself takes whatever the rules settled on.
void TfraVisitRelated::chkClick(QCheckBox *sender, bool checked)
{
    for (SCQuestion q : cvn::kSCQuestions) {
        for (bool yes : {true, false}) {
            if (box({q, yes}) == sender)
                m_rules.setChecked({q, yes}, checked);
        }
    }
    showBoxes();
}

// The one place where rule state reaches the widgets. It needs every slot of m_boxes filled, which
// is why the constructor calls it only after building the grid.
void TfraVisitRelated::showBoxes()
{
    for (SCQuestion q : cvn::kSCQuestions) {
        for (bool yes : {true, false}) {
            QCheckBox *b = box({q, yes});
            // Set by the program, a box emits no click: the rules have run already.
            b->setChecked(m_rules.checked({q, yes}));
            b->setEnabled(m_rules.enabled({q, yes}));
        }
    }
}
