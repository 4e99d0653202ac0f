// The bridging-comments dialog ("Bridging Comments"), created at program start after the
// main window; it keeps its text between openings. Its content arrives with the
// preferences page.
#pragma once

#include <QDialog>

namespace cvn {
class VisitSession;
}

class TBridgeCommentDlg : public QDialog
{
    Q_OBJECT

public:
    TBridgeCommentDlg(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;
};
