// What the two sign-on windows ("Tessel Sign-on" and "System Use Notification") share:
// the per-user look and placement, the "Properties..." and "About" items, and the
// upper-case masked code edit.
#pragma once

#include "broker/ui/signonsettings.h"

#include <QDialog>
#include <QLineEdit>
#include <QValidator>

#include <exception>

class QAction;
class QColor;
class QTextEdit;
class SignonSession;

namespace cvn {

// Turns whatever is typed into upper case.
class UpperCaseValidator : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A masked edit for a code: upper case, shown as "*", no undo history left behind.
QLineEdit *NewCodeEdit(const QString &objectName, QWidget *parent);
// Empties a code edit so that neither its text nor its undo history keeps the code.
void WipeCodeEdit(QLineEdit *edit);

// The text of an error met while talking to the server: a broker error's message, a
// plain error's, or what any other exception says.
QString ErrorTextOf(const std::exception &error);

// Colours are stored as Windows colour values (0x00BBGGRR), as the registry holds them.
QColor ColorFromWindows(unsigned value);
unsigned WindowsFromColor(const QColor &color);

// The default intro look: the window background and text colours and the application
// font, as stored values (what "Defaults" goes back to).
SignonSettings DefaultSignonLook();

class SignonLookWindow : public QDialog
{
    Q_OBJECT
public:
    SignonLookWindow(SignonSession &session, QSize designSize, QWidget *parent);

    // Places the window and dresses its intro text from these settings.
    void applySignonSettings(const SignonSettings &settings);
    QTextEdit *introWidget() const { return m_intro; }
    QSize designSize() const { return m_designSize; }
    SignonSession &session() const { return m_session; }

    // The items the window offers in place of a system menu (context menu and shortcuts).
    QAction *propertiesAction() const { return m_properties; }
    QAction *aboutAction() const { return m_about; }

    void done(int result) override;

protected:
    // Called by the subclass once its intro text widget exists.
    void setIntroWidget(QTextEdit *intro);

private:
    void openProperties();
    void openAbout();

    SignonSession &m_session;
    QSize m_designSize;
    QTextEdit *m_intro = nullptr;
    QAction *m_properties = nullptr;
    QAction *m_about = nullptr;
};

// "About ZEDOvorod": the broker's version.
class TfrmBrokerAbout : public QDialog
{
    Q_OBJECT
public:
    TfrmBrokerAbout(const QString &brokerVersion, QWidget *parent);
};

} // namespace cvn
