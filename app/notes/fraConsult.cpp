/*
 * Offers the pending consults for completion with the note just signed. checkPendingConsults fills
 * the list and shows the panel on Yes; OK then sends the chosen consult with the run values'
 * NoteDocumentId and ProviderId, while Cancel forgets the note's number. The list itself is the
 * state behind consultsPending, and both buttons finish with closeRequested once they have acted.
 */
#include "app/notes/fraConsult.h"

#include "app/notes/consults.h"
#include "app/record/pagewidgets.h"
#include "app/shell/visitsession.h"
#include "controls/qn508accessibilitymanager.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using cvn::named;

TfraConsult::TfraConsult(cvn::VisitSession &session, QWidget *parent)
    : QFrame(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("pnlConsult"));
    new TQN508AccessibilityManager(this);
    setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 4);
    auto *lblConsult = named(
        new QLabel(QStringLiteral("Choose the pending consult to resolve:"), this), "lblConsult");
    lbxConsult = named(new QListWidget(this), "lbxConsult");
    cvn::nameBy(lblConsult, lbxConsult);
    btnConsult = named(new QPushButton(QStringLiteral("&OK"), this), "btnConsult");
    btnCanCon = named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCanCon");
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        btnConsult, QStringLiteral("Resolve the chosen consult"));
    TQN508AccessibilityManager::of(this)->setAccessibleText(
        btnCanCon, QStringLiteral("Cancel consult resolution"));
    grid->addWidget(lblConsult, 0, 0, 1, 2);
    grid->addWidget(lbxConsult, 1, 0, 2, 1);
    grid->addWidget(btnConsult, 1, 1);
    grid->addWidget(btnCanCon, 2, 1, Qt::AlignTop);
    hide();

    connect(btnConsult, &QPushButton::clicked, this, &TfraConsult::btnConsultClick);
    connect(btnCanCon, &QPushButton::clicked, this, &TfraConsult::btnCanConClick);
}

void TfraConsult::checkPendingConsults()
{
    const std::optional<QStringList> lines = cvn::pendingConsults(m_session);
    // A failed query and an answer without consults both end here, with no question asked.
    if (!lines || lines->isEmpty())
        return;
    lbxConsult->clear();
    for (const QString &line : *lines) {
        auto *item = new QListWidgetItem(cvn::consultDisplayText(line), lbxConsult);
        // The server's full line travels with the item, because the displayed text is made for
        // reading and consultToResolve works on the original lines.
        item->setData(Qt::UserRole, line);
    }
    // No row is highlighted: with several consults the user must pick one.
    lbxConsult->setCurrentRow(-1);
    if (m_session.showMessage(cvn::pendingConsultsQuestion()) != IDYES)
        return;
    show();
    lbxConsult->setFocus();
}

// Neither button empties the list, so this stays true after the panel is hidden; the closing then
// comes from closeRequested.
bool TfraConsult::consultsPending() const
{
    return lbxConsult->count() > 0;
}

QStringList TfraConsult::consultLines() const
{
    QStringList lines;
    for (int i = 0; i < lbxConsult->count(); ++i)
        lines.append(lbxConsult->item(i)->data(Qt::UserRole).toString());
    return lines;
}

void TfraConsult::btnConsultClick()
{
    // The selection is asked, not the current row: a list can have a current row that is not
    // highlighted, for instance after getting the focus. With nothing highlighted, -1 is passed
    // on.
    const QList<QListWidgetItem *> selected = lbxConsult->selectedItems();
    const int highlighted = selected.isEmpty() ? -1 : lbxConsult->row(selected.first());
    const std::variant<QString, cvn::AppMessage> chosen =
        cvn::consultToResolve(consultLines(), highlighted);
    // A message instead of a line leaves the panel open, so the user can pick a row and press OK
    // again.
    if (const auto *box = std::get_if<cvn::AppMessage>(&chosen)) {
        m_session.showMessage(*box);
        return;
    }
    hide();
    cvn::RunValues &v = m_session.values();
    const std::optional<QStringList> result =
        m_session.guardedCall(QStringLiteral("QXKT CONCOMP"),
                              {std::get<QString>(chosen), v.NoteDocumentId, v.ProviderId});
    // A failed call has been shown by the guard; the consult stays open on the server.
    if (result) {
        // The note's number is given up when the server confirms the completion; otherwise it is
        // kept. The close request follows in both cases.
        const bool completed = cvn::consultCompleted(*result);
        m_session.showMessage(cvn::consultResolvedMessage(completed));
        if (completed)
            v.NoteDocumentId.clear();
    }
    Q_EMIT closeRequested();
}

void TfraConsult::btnCanConClick()
{
    // No server call is made: unlike the cosigner dialog's cancel, this leaves the note's record
    // alone and drops just its number.
    hide();
    m_session.values().NoteDocumentId.clear();
    Q_EMIT closeRequested();
}
