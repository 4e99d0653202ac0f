// TQN508StaticText: a static text that takes the keyboard focus, so that a screen reader user
// can reach a value shown on a form and hear it read.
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
