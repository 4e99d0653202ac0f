// The accessible caption of a control: a zero-sized, visible static text placed beside the
// control and tied to it as its label, so that screen readers speak it as the control's name.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace cvn {

class CaptionHolder : public QObject
{
    Q_OBJECT
public:
    // target is the widget that takes the focus and is named by the caption; anchor is the
    // widget beside which the label sits (the control itself).
    CaptionHolder(QWidget *anchor, QWidget *target);
    ~CaptionHolder() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The label, once the control has a parent to hold it.
    QLabel *label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_anchor;
    QWidget *m_target;
    QPointer<QLabel> m_label;
    QString m_caption;
};

} // namespace cvn
