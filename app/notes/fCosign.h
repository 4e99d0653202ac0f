// The co-signer dialog ("Set Co-signer"), created at program start after the main window
// and kept to the end. Its content arrives with the progress notes.
#pragma once

#include <QDialog>

namespace cvn {
class VisitSession;
}

class TfrmCosign : public QDialog
{
    Q_OBJECT

public:
    TfrmCosign(cvn::VisitSession &session, QWidget *parent = nullptr);

private:
    cvn::VisitSession &m_session;
};
