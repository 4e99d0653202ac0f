// The dialogs the program creates at start with the main window: the co-signer, the
// service connection and the bridging comments. Their content arrives with the features
// that use them; the main window only needs them to exist (or not yet) by name.
#pragma once

#include <QDialog>

class TfrmCosign : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCosign(QWidget *parent = nullptr);
};

class TfrmDSN : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDSN(QWidget *parent = nullptr);
};

class TBridgeCommentDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TBridgeCommentDlg(QWidget *parent = nullptr);
};
