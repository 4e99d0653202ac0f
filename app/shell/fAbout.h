// The About box: the running program's version block, build date and file CRC.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmAboutCVN : public QDialog
{
    Q_OBJECT

public:
    // executable: the file whose version block and CRC are shown (the running program).
    explicit TfrmAboutCVN(const QString &executable, QWidget *parent = nullptr);

    // Shows the box for the running program, modally.
    static void Execute(QWidget *owner);

    QLabel *imgLogo = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblFileVersion = nullptr;
    QLabel *lblCompanyName = nullptr;
    QLabel *lblFileDescription = nullptr;
    QLabel *lblInternalName = nullptr;
    QLabel *lblOriginalFileName = nullptr;
    QLabel *lblComments = nullptr;
    QLabel *lblCRC = nullptr;
    QPlainTextEdit *lblLegalCopyright = nullptr;
    QPlainTextEdit *lbl508Notice = nullptr;
    QPushButton *cmdOK = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
