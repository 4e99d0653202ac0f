/*
 * Shows the divisions as a list and keeps the number of the one chosen. The constructor turns the
 * server's lines into list items and preselects the default row if there is one; OK and a double
 * click share one handler, which takes the number back out of the selected item's text.
 * chosenDivision() stays empty unless that handler has accepted a selection.
 */
#include "broker/ui/fSelDiv.h"

#include "broker/ui/signontexts.h"
#include "common/msgbox.h"
#include "controls/qn508accessibilitymanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1String kCaption("Select Division");

} // namespace

TSelDivForm::TSelDivForm(const QStringList &divisionLines, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TSelDivForm"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *label = new QLabel(QStringLiteral("Must Select Division To Continue Signon!"), this);
    label->setObjectName(QStringLiteral("Label1"));
    DivListBox = new QListWidget(this);
    DivListBox->setObjectName(QStringLiteral("DivListBox"));
    DivListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    label->setBuddy(DivListBox);

    const cvn::DivisionList list = cvn::DivisionListOf(divisionLines);
    DivListBox->addItems(list.items);
    // A negative row means that no line was marked as default, and then nothing is preselected.
    if (list.defaultRow >= 0)
        DivListBox->setCurrentRow(list.defaultRow);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(DivListBox, 1);
    layout->addLayout(buttons);
    resize(360, 300);

    // The label is a command, not a name: the list is named for what it holds.
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(DivListBox, QStringLiteral("Divisions"));
    // Cancel and Help never take the default, yet Enter on them presses them.
    cvn::enterPressesFocusedButtons(this);

    connect(btnOK, &QPushButton::clicked, this, &TSelDivForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TSelDivForm::btnHelpClick);
    connect(DivListBox, &QListWidget::itemDoubleClicked, this, &TSelDivForm::btnOKClick);
    DivListBox->setFocus();
}

void TSelDivForm::btnOKClick()
{
    // Asks for the selection, not the current row: a list view can have a current row that is not
    // selected, for instance just after it gets the focus.
    const QList<QListWidgetItem *> selected = DivListBox->selectedItems();
    if (selected.isEmpty()) {
        ShowMsgBox(cvn::kDivisionNotSelected, kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // The number comes from the item's text, so DivisionNumberOf has to understand exactly the
    // text that DivisionListOf made. Changing one of them means changing the other.
    m_chosen = cvn::DivisionNumberOf(selected.first()->text());
    accept();
}

void TSelDivForm::btnHelpClick()
{
    ShowMsgBox(cvn::kDivisionHelp, QStringLiteral("Help"), MB_OK | MB_ICONINFORMATION);
}
