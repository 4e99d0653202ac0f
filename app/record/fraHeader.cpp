#include "app/record/fraHeader.h"

#include "app/record/inrgoal.h"
#include "app/shell/visitsession.h"
#include "controls/qn508statictext.h"
#include "controls/qxcombobox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template<typename W>
W *named(W *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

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
    setFixedSize(609, 168);

    lblPname = named(new TQN508StaticText(this), "lblPname", {8, 6, 300, 20});
    QFont bold = lblPname->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    lblPname->setFont(bold);
    lblSSN = named(new TQN508StaticText(this), "lblSSN", {316, 6, 110, 20});
    lblINRcap = named(new QLabel(QStringLiteral("Last INR:"), this), "lblINRcap", {432, 6, 60, 20});
    lblINRval = named(new TQN508StaticText(this), "lblINRval", {494, 6, 40, 20});
    lblINRdt = named(new TQN508StaticText(this), "lblINRdt", {536, 6, 66, 20});

    lblAutoPrimIndicCap = named(new QLabel(QStringLiteral("Primary Indication:"), this),
                                "lblAutoPrimIndicCap", {8, 144, 116, 18});
    lblAutoPrimIndic = named(new TQN508StaticText(this), "lblAutoPrimIndic", {126, 144, 176, 18});
    lblAutoSecIndicCap = named(new QLabel(QStringLiteral("Secondary Indication:"), this),
                               "lblAutoSecIndicCap", {304, 144, 132, 18});
    lblAutoSecIndic = named(new TQN508StaticText(this), "lblAutoSecIndic", {438, 144, 164, 18});
    for (QWidget *w :
         {static_cast<QWidget *>(lblAutoPrimIndicCap), static_cast<QWidget *>(lblAutoPrimIndic),
          static_cast<QWidget *>(lblAutoSecIndicCap), static_cast<QWidget *>(lblAutoSecIndic)})
        w->hide();

    // The caption column is as wide as its longest caption, the new patient's "* " included.
    int captions = 116;
    for (const char16_t *caption :
         {u"* Primary Indication:", u"Add'l Indication:", u"Clinic:", u"INR Goal:"})
        captions =
            std::max(captions, fontMetrics().horizontalAdvance(QString::fromUtf16(caption)) + 4);
    const int boxX = 8 + captions + 2;
    const int groupX = boxX + 102;

    lblIndication = named(new QLabel(QStringLiteral("Primary Indication:"), this), "lblIndication",
                          {8, 60, captions, 22});
    cbxIndic = named(new TQXComboBox(this), "cbxIndic", {boxX, 60, 380 - boxX, 22});
    cbxIndic->setDropDownCount(10);
    cbxIndic->setPieces(QStringLiteral("1"));
    cbxIndic->setSorted(false);
    cbxIndic->setSynonymChars(QStringLiteral("<>"));
    cbxIndic->setCaption(QStringLiteral("Primary Indication"));
    lblIndication->setBuddy(cbxIndic->editBox());
    lblICD9 = named(new QLabel(QStringLiteral("Code:"), this), "lblICD9", {388, 60, 36, 22});
    edtICD9 = named(new QLineEdit(this), "edtICD9", {426, 60, 90, 22});
    edtICD9->setReadOnly(true);
    // A display, not a field: a tab stop only for a screen reader (SetStaticTextTabStopTrue).
    edtICD9->setFocusPolicy(Qt::ClickFocus);
    edtICD9->setAccessibleName(QStringLiteral("Indication diagnosis code"));

    lblGoal =
        named(new QLabel(QStringLiteral("INR &Goal:"), this), "lblGoal", {8, 88, captions, 22});
    cbxINRGoal = named(new QComboBox(this), "cbxINRGoal", {boxX, 88, 94, 22});
    cbxINRGoal->setEditable(true);
    cbxINRGoal->setInsertPolicy(QComboBox::NoInsert);
    cbxINRGoal->addItems(cvn::goalRangeItems());
    cbxINRGoal->setCurrentIndex(-1);
    cbxINRGoal->setAccessibleName(QStringLiteral("INR Goal Range"));
    lblGoal->setBuddy(cbxINRGoal);

    gbxContactInfo = named(new QGroupBox(QStringLiteral("Contact Information"), this),
                           "gbxContactInfo", {groupX, 84, 602 - groupX, 56});

    gbxINRset = named(new QGroupBox(QStringLiteral("Set Other Goal Range"), this), "gbxINRset",
                      {groupX, 84, 602 - groupX, 56});
    // One row, each caption as wide as its text.
    auto *lblMin = named(new QLabel(QStringLiteral("&Minimum:"), gbxINRset), "lblMin", {});
    lblMin->setGeometry(8, 28, lblMin->sizeHint().width(), 22);
    edtMin =
        named(new QLineEdit(gbxINRset), "edtMin", {lblMin->geometry().right() + 3, 28, 44, 22});
    lblMin->setBuddy(edtMin);
    auto *lblMax = named(new QLabel(QStringLiteral("M&aximum:"), gbxINRset), "lblMax", {});
    lblMax->setGeometry(edtMin->geometry().right() + 9, 28, lblMax->sizeHint().width(), 22);
    edtMax =
        named(new QLineEdit(gbxINRset), "edtMax", {lblMax->geometry().right() + 3, 28, 44, 22});
    lblMax->setBuddy(edtMax);
    btnNGOK = named(new QPushButton(QStringLiteral("OK"), gbxINRset), "btnNGOK",
                    {edtMax->geometry().right() + 11, 26, 48, 26});
    btnNGClose = named(new QPushButton(QStringLiteral("X"), gbxINRset), "btnNGClose",
                       {btnNGOK->geometry().right() + 5, 26, 30, 26});
    btnNGClose->setAccessibleName(QStringLiteral("Close the other goal range"));
    gbxINRset->hide();

    lblSite = named(new QLabel(QStringLiteral("&Clinic:"), this), "lblSite", {8, 32, captions, 22});
    cbxSite = named(new TQXComboBox(this), "cbxSite", {boxX, 32, 214, 22});
    cbxSite->setPieces(QStringLiteral("1"));
    cbxSite->setSorted(true);
    cbxSite->setListItemsOnly(true);
    cbxSite->setCaption(QStringLiteral("Clinic"));
    lblSite->setBuddy(cbxSite->editBox());

    setTabOrder(cbxSite, cbxIndic);
    setTabOrder(cbxIndic, cbxINRGoal);
}

void TfraHeader::setStaticTextTabStops()
{
    for (QWidget *w : std::initializer_list<QWidget *> {lblPname, lblSSN, lblINRval, lblINRdt,
                                                        lblAutoPrimIndic, lblAutoSecIndic, edtICD9})
        w->setFocusPolicy(Qt::StrongFocus);
}
