/*
 * Builds a memo with OK and Cancel and passes its text in and out as a list of lines. Both buttons
 * only end the dialog as accepted or rejected. Neither touches the memo, so the text typed before
 * a Cancel is still there unless the caller puts earlier lines back with setLines().
 */
#include "app/record/fBridgeCommentsDialog.h"

#include "app/record/heading.h"
#include "app/record/pagewidgets.h"
#include "controls/qn508accessibilitymanager.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using cvn::named;

TBridgeCommentDlg::TBridgeCommentDlg(cvn::VisitSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("BridgeCommentDlg"));
    setWindowTitle(QStringLiteral("Bridging Comments"));
    auto *layout = new QVBoxLayout(this);
    auto *lblComments = named(new QLabel(QStringLiteral("Enter Comments:"), this), "lblComments");
    memBridgeComments = named(new QPlainTextEdit(this), "memBridgeComments");
    memBridgeComments->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves on to the buttons instead of typing a tab character.
    memBridgeComments->setTabChangesFocus(true);
    cvn::nameBy(lblComments, memBridgeComments);
    // Room for 60 characters by ten lines, measured after setFont() because the metrics follow the
    // font.
    const int width = memBridgeComments->fontMetrics().horizontalAdvance(QString(60, u'M'));
    memBridgeComments->setMinimumSize(width, memBridgeComments->fontMetrics().lineSpacing() * 10);
    btnOK = named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    btnOK->setDefault(true);
    // The label names the memo and the buttons their captions: the manager has nothing to
    // add yet, and the form carries it like every other.
    new TQN508AccessibilityManager(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addWidget(lblComments);
    // The stretch gives the memo all extra height when the dialog grows.
    layout->addWidget(memBridgeComments, 1);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TBridgeCommentDlg::lines() const
{
    return cvn::memoLines(memBridgeComments->toPlainText());
}

void TBridgeCommentDlg::setLines(const QStringList &lines)
{
    // Replaces the whole text; setPlainText() also drops the undo history.
    memBridgeComments->setPlainText(lines.join(u'\n'));
}
