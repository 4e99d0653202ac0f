// The service-connection dialog ("Service Connection"), created at program start after the
// main window and kept to the end. Its questions arrive with the encounter data.
#pragma once

#include <QDialog>

class TfrmDSN : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDSN(QWidget *parent = nullptr);
};
