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
    ~TfrmSplashCVN() override;

    TQN508StaticText *lblTitle;
    QLabel *imgLogo;
    QLabel *lblVersion;
    QLabel *lbl508Notice;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Tells assistive technology that the window is gone: it only learns of a hidden
    // window, and a closed splash screen would stay in the program's tree.
    void leaveAccessibleTree();
    bool m_left = false;
};
