// The pending-consult panel of the "Exit" page (pnlConsult): after the intake note is
// signed at completion, the patient's pending anticoagulation consults may be resolved with
// that note. While consults are listed the completion leaves the program open; resolving or
// cancelling ends it.
#pragma once

#include <QFrame>

class QListWidget;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TfraConsult : public QFrame
{
    Q_OBJECT

public:
    explicit TfraConsult(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The pending-consult check: lists the consults and asks whether to resolve one with the
    // same note; Yes shows the panel.
    void checkPendingConsults();
    // lbxConsult holds consults: the completion must not end the program.
    bool consultsPending() const;

Q_SIGNALS:
    // The consult was resolved or its resolution cancelled: the main window closes.
    void closeRequested();

private:
    void btnConsultClick();
    void btnCanConClick();
    QStringList consultLines() const;

    cvn::VisitSession &m_session;
    QListWidget *lbxConsult = nullptr;
    QPushButton *btnConsult = nullptr;
    QPushButton *btnCanCon = nullptr;
};
