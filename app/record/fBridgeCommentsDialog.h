// The bridging-comments dialog ("Bridging Comments"), created at program start after the
// main window; it keeps its text between openings. The preferences page opens it from
// "Eligible for LMWH Bridging" and "View/Edit Bridging Comments".
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace cvn {
class VisitSession;
}

class TBridgeCommentDlg : public QDialog
{
    Q_OBJECT

public:
    TBridgeCommentDlg(cvn::VisitSession &session, QWidget *parent = nullptr);

    // The memo's lines (none for an empty memo).
    QStringList lines() const;
    void setLines(const QStringList &lines);

private:
    cvn::VisitSession &m_session;
    QPlainTextEdit *memBridgeComments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
