// TQN508StaticText: a static text that takes the keyboard focus when a screen reader runs, so
// that a screen reader user can reach a value shown on a form and hear it read.
#pragma once

#include <QLabel>

class TQN508StaticText : public QLabel
{
    Q_OBJECT
public:
    explicit TQN508StaticText(QWidget *parent = nullptr);
    explicit TQN508StaticText(const QString &text, QWidget *parent = nullptr);

    // Replaces the text and tells assistive technology that the name changed.
    void setCaption(const QString &text);
    QString caption() const { return text(); }

    // Whether this text is one of the form's tab stops when a screen reader runs (true unless
    // a form says otherwise). Without a screen reader no static text is a tab stop: a sighted
    // user reads the value where it stands. A text with nothing to read (no text, no
    // accessible name) is never one.
    void setTabStop(bool tabStop);
    bool tabStop() const { return m_tabStop; }
    // Applies the rule above again (after the accessible name was set).
    void updateTabStop();

    // The program's screen-reader answer for every static text, those made later included.
    // The focus policy follows it and tabStop(); set those, not the focus policy.
    static void setScreenReaderTabStops(bool active);
    static bool screenReaderTabStops();

Q_SIGNALS:
    // The text shown changed (setCaption), for a name composed from it.
    void captionChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_tabStop = true;
};
