// TQN508AccessibilityManager: what a screen reader says for the controls of one form. Each form
// and frame carries one; the form tells it, per control, the spoken name, the hint and, for a
// value label, how its name is composed from what it shows. The manager puts these on the
// widgets' accessible name and description (which AT-SPI and UI Automation read), builds a
// composed name again whenever a value it is made of changes (the name change is announced),
// and on the form's first showing asks whether a screen reader runs: static texts and the
// displays named with addScreenReaderStop then become tab stops.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;
class TQN508StaticText;

class TQN508AccessibilityManager : public QObject
{
    Q_OBJECT
public:
    // Whether the form's first showing asks if a screen reader runs. A window shown while the
    // answer is still being found (the splash screen) would wait for it: it does not ask.
    enum class Ask { OnFirstShow, Never };

    // Owned by form; forms find it again with of().
    explicit TQN508AccessibilityManager(QWidget *form, Ask ask = Ask::OnFirstShow);
    static TQN508AccessibilityManager *of(const QWidget *form);

    // The spoken name of control and its hint (empty: no hint). A combo box's edit part gets
    // the name too.
    void setAccessibleText(QWidget *control, const QString &name,
                           const QString &description = QString());

    // The hint of a control its caption already names.
    void setHint(QWidget *control, const QString &description);

    // A value label names what it shows: its name is compose()'s text, composed again when
    // one of the sources shows another text, and at refresh().
    void setValueName(QWidget *control, std::function<QString()> compose,
                      std::initializer_list<TQN508StaticText *> sources = {});
    // Composes the value names again (after a change no source reports).
    void refresh();

    // A read-only display that is a tab stop only for a screen reader; otherwise it keeps
    // the policy given.
    void addScreenReaderStop(QWidget *display, Qt::FocusPolicy otherwise = Qt::ClickFocus);
    // The screen-reader answer for this form (and every static text of the program).
    void applyScreenReader(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ValueName
    {
        QPointer<QWidget> control;
        std::function<QString()> compose;
    };
    struct Stop
    {
        QPointer<QWidget> display;
        Qt::FocusPolicy otherwise;
    };

    void compose(const ValueName &value);

    QPointer<QWidget> m_form;
    QList<ValueName> m_values;
    QList<Stop> m_stops;
    bool m_asked = false;
};

namespace cvn {

// "Caption value" as a screen reader says a value label ("Last INR 2.4"); an empty value is
// "Caption none". The caption's mnemonic marker and closing colon are dropped.
QString spokenValue(const QString &caption, const QString &value);

// The program's accessible interfaces where Qt's own fall short: an editable combo box is
// named by its accessible name and not by its text. Installed with the first manager.
void installAccessibleFactories();

// Enter on a focused push button of form presses that button, as a keyboard user expects,
// also where the buttons are kept from taking the default by the focus (no auto-default) so
// that Enter in the edit boxes keeps its own meaning. Covers the buttons form holds now.
void enterPressesFocusedButtons(QWidget *form);

} // namespace cvn
