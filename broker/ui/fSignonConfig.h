// "Sign-on Properties": how the sign-on windows are placed and how their intro text
// looks, per user.
#pragma once

#include "broker/ui/signonsettings.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace cvn {
class SignonLookWindow;
}

class TfrmSignonConfig : public QDialog
{
    Q_OBJECT
public:
    // target: the sign-on window the properties were opened from; its place and size are
    // what "Current" and "Remember" store, and the chosen look is applied to it.
    explicit TfrmSignonConfig(cvn::SignonLookWindow *target, QWidget *parent = nullptr);

    // The values OK would store (for the look chosen so far).
    cvn::SignonSettings chosenSettings() const;

private:
    void OKBtnClick();
    void btnDefaultsClick();
    void selectNewBackground();
    void Button1Click();
    void loadFromStore();
    void updateSample();

    cvn::SignonLookWindow *m_target;
    QGroupBox *rgrWindowPosition;
    QGroupBox *rgrWindowSize;
    QGroupBox *rgrIntroBackClr;
    QButtonGroup *m_position = nullptr;
    QButtonGroup *m_size = nullptr;
    QButtonGroup *m_back = nullptr;
    QPushButton *Button1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *btnDefaults;
    QLabel *m_sample;

    cvn::SignonSettings m_stored;
    cvn::SignonSettings m_chosen;
};
