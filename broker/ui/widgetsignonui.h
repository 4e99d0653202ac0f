// The sign-on windows behind the broker's sign-on sequence.
#pragma once

#include "broker/signonui.h"

class QWidget;

namespace cvn {

class WidgetSignonUi : public SignonUi
{
public:
    // parent: the window the sign-on windows belong to (nullptr: none, they stand alone).
    explicit WidgetSignonUi(QWidget *parent = nullptr);

    bool runSignonWindow(SignonSession &session, const SignonWindowSetup &setup) override;
    void showSystemUseNotification(SignonSession &session) override;
    std::optional<QString> selectDivision(const QStringList &divisionLines) override;
    bool changeVerifyCode(SignonSession &session, const QString &oldCode) override;

private:
    QWidget *m_parent;
};

// Installs the process's one WidgetSignonUi (once; later calls keep it) and returns it.
WidgetSignonUi *installWidgetSignonUi();

} // namespace cvn
