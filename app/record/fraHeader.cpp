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

    lblIndication = named(new QLabel(QStringLiteral("Primary Indication:"), this), "lblIndication",
                          {8, 60, 116, 22});
    cbxIndic = named(new TQXComboBox(this), "cbxIndic", {126, 60, 254, 22});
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

    lblGoal = named(new QLabel(QStringLiteral("INR &Goal:"), this), "lblGoal", {8, 88, 116, 22});
    cbxINRGoal = named(new QComboBox(this), "cbxINRGoal", {126, 88, 94, 22});
    cbxINRGoal->setEditable(true);
    cbxINRGoal->setInsertPolicy(QComboBox::NoInsert);
    cbxINRGoal->addItems(cvn::goalRangeItems());
    cbxINRGoal->setCurrentIndex(-1);
    cbxINRGoal->setAccessibleName(QStringLiteral("INR Goal Range"));
    lblGoal->setBuddy(cbxINRGoal);

    gbxContactInfo = named(new QGroupBox(QStringLiteral("Contact Information"), this),
                           "gbxContactInfo", {228, 84, 374, 56});

    gbxINRset = named(new QGroupBox(QStringLiteral("Set Other Goal Range"), this), "gbxINRset",
                      {228, 84, 374, 56});
    auto *lblMin =
        named(new QLabel(QStringLiteral("&Minimum:"), gbxINRset), "lblMin", {8, 28, 60, 22});
    edtMin = named(new QLineEdit(gbxINRset), "edtMin", {70, 28, 50, 22});
    lblMin->setBuddy(edtMin);
    auto *lblMax =
        named(new QLabel(QStringLiteral("M&aximum:"), gbxINRset), "lblMax", {128, 28, 60, 22});
    edtMax = named(new QLineEdit(gbxINRset), "edtMax", {190, 28, 50, 22});
    lblMax->setBuddy(edtMax);
    btnNGOK = named(new QPushButton(QStringLiteral("OK"), gbxINRset), "btnNGOK", {252, 26, 56, 26});
    btnNGClose =
        named(new QPushButton(QStringLiteral("X"), gbxINRset), "btnNGClose", {314, 26, 30, 26});
    btnNGClose->setAccessibleName(QStringLiteral("Close the other goal range"));
    gbxINRset->hide();

    lblSite = named(new QLabel(QStringLiteral("&Clinic:"), this), "lblSite", {8, 32, 116, 22});
    cbxSite = named(new TQXComboBox(this), "cbxSite", {126, 32, 214, 22});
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
