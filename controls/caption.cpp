/*
 * Keeps a label holding the caption at the anchor's position in its parent, and gives anchor and
 * target the caption as accessible name. setCaption stores the text and calls place, which the
 * event filter repeats when the anchor moves or changes parent.
 */
#include "controls/caption.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace cvn {

CaptionHolder::CaptionHolder(QWidget *anchor, QWidget *target)
    : QObject(anchor)
    , m_anchor(anchor)
    , m_target(target)
{
    anchor->installEventFilter(this);
}

CaptionHolder::~CaptionHolder()
{
    // The label is a child of the anchor's parent, so it could outlive this object.
    delete m_label.data();
}

void CaptionHolder::setCaption(const QString &caption)
{
    m_caption = caption;
    m_anchor->setAccessibleName(caption);
    if (m_target != m_anchor)
        m_target->setAccessibleName(caption);
    place();
}

void CaptionHolder::place()
{
    QWidget *parent = m_anchor->parentWidget();
    // An empty caption creates no label but does empty an existing one.
    if (m_caption.isEmpty() && !m_label)
        return;
    if (!parent) {
        delete m_label.data();
        return;
    }
    if (!m_label || m_label->parentWidget() != parent) {
        delete m_label.data();
        m_label = new QLabel(parent);
        m_label->setObjectName(m_anchor->objectName() + QStringLiteral("Caption"));
        m_label->setFocusPolicy(Qt::NoFocus);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_label->setText(m_caption);
    m_label->setBuddy(m_target);
    // Zero size: the label is shown but covers nothing.
    m_label->setGeometry(m_anchor->x(), m_anchor->y(), 0, 0);
    m_label->setVisible(true);
}

bool CaptionHolder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
            place();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace cvn
