// The cosigner dialog ("Set Co-signer"), created at program start after the main window
// and kept to the end. It names the cosigner of a progress note (purpose 1), or the
// provider under whom the visit's lab orders are placed (purpose 2, which places them).
#pragma once

#include "app/notes/cosigner.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TQXListBox;

namespace cvn {
class VisitSession;
}

class TfrmCosign : public QDialog
{
    Q_OBJECT

public:
    // A procedure with literal parameters and then one list parameter; nothing when it
    // failed (and the failure has been shown).
    using DocumentCall = std::function<std::optional<QStringList>(
        const QString &procedure, const QStringList &literals,
        const QList<QPair<QString, QString>> &entries)>;

    TfrmCosign(cvn::VisitSession &session, QWidget *parent = nullptr);

    // Places the visit's lab orders under the chosen provider (purpose 2).
    void setPlaceOrders(std::function<void(const QString &providerId)> placeOrders)
    {
        m_placeOrders = std::move(placeOrders);
    }
    // Replaces the call that assigns the cosigner to the note (the shared broker's).
    void setDocumentCall(DocumentCall call) { m_documentCall = std::move(call); }

    // The dialog of CheckCosigner: filled for the purpose, shown modally.
    cvn::ShowCosignerDialog dialogHook();
    void showFor(const cvn::CosignerDialogStart &start);

    // Closing the window is the cancel button.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edtCoSignChange();
    void edtCoSignKeyUp(int key);
    void lbCoSignClick();
    void butCoSignClick();
    void butXCoSignClick();
    // The list line becomes the choice: the name in the edit box, its number CosignerId.
    void takeLine(const QString &line);
    void setNameText(const QString &name);
    // The purpose's OK with a provider chosen; false when OK must wait for a choice.
    bool confirmChoice();

    cvn::VisitSession &m_session;
    std::function<void(const QString &)> m_placeOrders;
    DocumentCall m_documentCall;
    int m_purpose = cvn::CosignNone;

    QLabel *pnlTop = nullptr;
    QLineEdit *edtCoSign = nullptr;
    TQXListBox *lbCoSign = nullptr;
    QPushButton *butCoSign = nullptr;
    QPushButton *butXCoSign = nullptr;
};
