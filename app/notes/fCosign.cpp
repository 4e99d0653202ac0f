/*
 * Lets the user pick a provider in a modal dialog and acts on the pick according to the purpose.
 * showFor fills the widgets and blocks in exec; typing refills the list through a server search,
 * and Enter or a click on a line goes through takeLine, which writes the choice into the session's
 * run values. OK checks those values, then files them on the note or hands them to the order
 * callback, while cancel deletes the note. The result of exec is dropped, so callers learn the
 * outcome from the run values.
 */
#include "app/notes/fCosign.h"

#include "app/record/pagewidgets.h"
#include "app/shell/visitsession.h"
#include "controls/qn508accessibilitymanager.h"
#include "controls/qxlistbox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using cvn::named;
using cvn::setHint;

TfrmCosign::TfrmCosign(cvn::VisitSession &session, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("frmCosign"));
    setWindowTitle(QStringLiteral("Set Co-signer"));
    resize(360, 300);

    pnlTop =
        named(new QLabel(cvn::cosignerDialogTexts(cvn::CosignNone).instruction, this), "pnlTop");
    pnlTop->setWordWrap(true);
    pnlTop->setFrameShape(QFrame::StyledPanel);
    edtCoSign = named(new QLineEdit(this), "edtCoSign");
    lbCoSign = named(new TQXListBox(this), "lbCoSign");
    lbCoSign->setPieces(QStringLiteral("2,3"));
    // The title column after the longest names.
    lbCoSign->setTabPositions(QStringLiteral("24"));
    butCoSign = named(new QPushButton(QStringLiteral("&OK"), this), "butCoSign");
    butXCoSign = named(new QPushButton(QStringLiteral("&Cancel"), this), "butXCoSign");
    setHint(butCoSign, QStringLiteral("Click to accept the selected cosigner"));
    setHint(butXCoSign, QStringLiteral("Click to cancel co-signer selection"));
    auto *access = new TQN508AccessibilityManager(this);
    access->setAccessibleText(edtCoSign, QStringLiteral("Enter the co-signer's name"));
    access->setAccessibleText(lbCoSign, QStringLiteral("Providers found"));
    // Enter belongs to the name box (it takes the first line); no button is the default,
    // but Enter on a focused button presses it (eventFilter): an auto-default button would
    // become the dialog's default while the name box has the focus.
    for (QPushButton *b : {butCoSign, butXCoSign}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(this);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addWidget(edtCoSign);
    layout->addWidget(lbCoSign, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butCoSign);
    buttons->addWidget(butXCoSign);
    layout->addLayout(buttons);

    edtCoSign->installEventFilter(this);
    connect(edtCoSign, &QLineEdit::textChanged, this, &TfrmCosign::edtCoSignChange);
    connect(lbCoSign, &TQXListBox::click, this, &TfrmCosign::lbCoSignClick);
    connect(lbCoSign, &TQXListBox::committed, this, &TfrmCosign::lbCoSignClick);
    connect(butCoSign, &QPushButton::clicked, this, &TfrmCosign::butCoSignClick);
    connect(butXCoSign, &QPushButton::clicked, this, &TfrmCosign::butXCoSignClick);

    // Through the call layer, so the call log shows what the note was given.
    m_documentCall = [this](const QString &procedure, const QStringList &literals,
                            const QList<QPair<QString, QString>> &entries) {
        // The literals go first and the list last. For OK on a note that is the document's number,
        // followed by one list with the "(1202)" and "(1208)" entries.
        QList<cvn::VisitSession::CallParameter> parameters;
        for (const QString &literal : literals)
            parameters.append(cvn::VisitSession::CallParameter::text(literal));
        parameters.append(cvn::VisitSession::CallParameter::list(entries));
        return m_session.guardedParamsCall(procedure, parameters);
    };
}

// The returned function holds a pointer to this dialog, so the dialog must outlive it.
cvn::ShowCosignerDialog TfrmCosign::dialogHook()
{
    return [this](const cvn::CosignerDialogStart &start) { showFor(start); };
}

void TfrmCosign::showFor(const cvn::CosignerDialogStart &start)
{
    // Set before the dialog opens, because both button handlers and the message boxes branch on
    // it.
    m_purpose = start.purpose;
    const cvn::CosignerDialogTexts texts = cvn::cosignerDialogTexts(m_purpose);
    setWindowTitle(texts.caption);
    pnlTop->setText(texts.instruction);
    butXCoSign->setText(texts.cancelText);
    lbCoSign->items().assign(start.lines);
    setNameText(start.name);
    // The old selection is dropped first; with an empty selectId a row from the previous showing
    // could otherwise stay highlighted.
    lbCoSign->setItemIndex(-1);
    if (!start.selectId.isEmpty())
        lbCoSign->selectByID(start.selectId);
    exec();
}

void TfrmCosign::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // OK starts disabled at each showing, even with a default cosigner filled in: a line must
    // first be taken by click or Enter.
    butCoSign->setEnabled(false);
    edtCoSign->setFocus();
}

bool TfrmCosign::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == butCoSign || watched == butXCoSign) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true ends the key press here, so the dialog's own Enter handling does not
            // act on it as well.
            static_cast<QPushButton *>(watched)->click();
            return true;
        }
    }
    if (watched == edtCoSign && event->type() == QEvent::KeyRelease) {
        // The release is used because it follows the text change, so the list already answers the
        // typed name. Repeats are skipped: with Enter held down, one repeat would take the first
        // line and the next would press OK.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            edtCoSignKeyUp(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCosign::setNameText(const QString &name)
{
    // A name put in by the dialog itself is no search: the list stays as it is.
    const QSignalBlocker quiet(edtCoSign);
    edtCoSign->setText(name);
}

void TfrmCosign::edtCoSignChange()
{
    const std::optional<QStringList> lines = m_session.guardedCall(
        QStringLiteral("QXWTPP GETCOS"),
        {cvn::cosignerSearchText(edtCoSign->text()), QStringLiteral("1"), {}});
    // A failed search empties the list, so lines found for an earlier name cannot be taken for the
    // new one.
    lbCoSign->items().assign(lines.value_or(QStringList {}));
}

// Enter works in two steps: the first takes the top line and enables OK, the second presses OK.
// Any other key, arrows and Shift included, disables OK again, so an edited name has to be matched
// to a line once more.
void TfrmCosign::edtCoSignKeyUp(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        butCoSign->setEnabled(false);
        return;
    }
    if (butCoSign->isEnabled()) {
        butCoSignClick();
        return;
    }
    // Nothing to take from an empty list: what was typed stays.
    if (lbCoSign->items().count() == 0)
        return;
    takeLine(lbCoSign->items().strings(0));
    lbCoSign->setItemIndex(0);
    butCoSign->setEnabled(true);
}

void TfrmCosign::lbCoSignClick()
{
    const int row = lbCoSign->itemIndex();
    if (row < 0)
        return;
    takeLine(lbCoSign->items().strings(row));
    butCoSign->setEnabled(true);
}

void TfrmCosign::takeLine(const QString &line)
{
    // The line and the number are stored together so that they describe the same provider. The
    // name goes in through setNameText, since a plain setText would start a search and replace the
    // list it came from.
    const cvn::CosignerChoice choice = cvn::cosignerChoice(line);
    cvn::RunValues &v = m_session.values();
    v.SelectedCosignerLine = choice.line;
    v.CosignerId = choice.id;
    setNameText(choice.name);
}

// Works from the number towards the name. Without a number, an empty name box is refused and a
// highlighted row is taken instead; then the number must be a recognised one.
bool TfrmCosign::confirmChoice()
{
    cvn::RunValues &v = m_session.values();
    if (v.CosignerId.isEmpty()) {
        if (edtCoSign->text().isEmpty()) {
            m_session.showMessage(cvn::noCosignerTypedMessage(m_purpose));
            return false;
        }
        const int row = lbCoSign->itemIndex();
        if (row >= 0)
            takeLine(lbCoSign->items().strings(row));
    }
    // A line that names no provider ("0", "-1" or nothing) would leave a note that needs a
    // cosigner without one: the user is asked to click a provider and the dialog stays.
    if (!cvn::isRecognisedCosigner(v.CosignerId)) {
        m_session.showMessage(cvn::unrecognisedCosignerMessage(m_purpose));
        return false;
    }
    // A recognised number is not enough: the name box may have been emptied since the line was
    // taken, and then the choice no longer shows what would be filed.
    if (edtCoSign->text().isEmpty()) {
        m_session.showMessage(cvn::noCosignerTypedMessage(m_purpose));
        return false;
    }
    return true;
}

void TfrmCosign::butCoSignClick()
{
    // Without a purpose there is nothing to file, so OK just closes.
    if (m_purpose != cvn::CosignNote && m_purpose != cvn::CosignOrders) {
        accept();
        return;
    }
    if (!confirmChoice())
        return;
    const cvn::RunValues &v = m_session.values();
    if (m_purpose == cvn::CosignNote) {
        const std::optional<QStringList> result = m_documentCall(
            QStringLiteral("DQM UPDATE RECORD"), {v.NoteDocumentId},
            {{QStringLiteral("(1202)"), v.ProviderId}, {QStringLiteral("(1208)"), v.CosignerId}});
        // A failed call has been shown by the guard already.
        if (result && !cvn::documentUpdateSucceeded(*result))
            m_session.showMessage(cvn::cosignerUpdateFailedMessage());
    } else if (m_placeOrders) {
        // The orders are placed before accept, so this has finished by the time exec returns to
        // the code that opened the dialog.
        m_placeOrders(v.CosignerId);
    }
    accept();
}

void TfrmCosign::butXCoSignClick()
{
    cvn::RunValues &v = m_session.values();
    if (m_purpose == cvn::CosignNote && !v.NoteDocumentId.isEmpty()) {
        const std::optional<QStringList> result =
            m_session.guardedCall(QStringLiteral("DQM DELETE RECORD"), {v.NoteDocumentId});
        if (result) {
            if (const std::optional<cvn::AppMessage> refused = cvn::noteDeletionRefusal(*result))
                m_session.showMessage(*refused);
        }
    }
    // The number is forgotten whatever the server answered, so the run goes on as if no note had
    // been filed.
    if (m_purpose == cvn::CosignNote)
        v.NoteDocumentId.clear();
    // Called with its class name on purpose: a plain reject() would reach the override below,
    // which calls this method again without end.
    QDialog::reject();
}

// Escape and the window's close button arrive here too, so for a note they also delete the record.
void TfrmCosign::reject()
{
    butXCoSignClick();
}
