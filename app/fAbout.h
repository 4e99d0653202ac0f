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

    QLabel *imgLogo;
    QLabel *lblProductName;
    QLabel *lblFileVersion;
    QLabel *lblCompanyName;
    QLabel *lblFileDescription;
    QLabel *lblInternalName;
    QLabel *lblOriginalFileName;
    QLabel *lblComments;
    QLabel *lblCRC;
    QPlainTextEdit *lblLegalCopyright;
    QPlainTextEdit *lbl508Notice;
    QPushButton *cmdOK;

protected:
    void showEvent(QShowEvent *event) override;
};
