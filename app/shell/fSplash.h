// The splash screen shown while the main window starts.
#pragma once

#include <QWidget>

class QLabel;
class TQN508StaticText;

class TfrmSplashCVN : public QWidget
{
    Q_OBJECT

public:
    // fileVersion: the running program's FileVersion value.
    explicit TfrmSplashCVN(const QString &fileVersion, QWidget *parent = nullptr);

    TQN508StaticText *lblTitle;
    QLabel *imgLogo;
    QLabel *lblVersion;
    QLabel *lbl508Notice;

protected:
    void showEvent(QShowEvent *event) override;
};
