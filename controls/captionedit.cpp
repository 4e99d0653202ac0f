/*
 * A line edit that delegates its caption to a CaptionHolder, being both its anchor and named
 * target.
 */
#include "controls/captionedit.h"

#include "controls/caption.h"

TCaptionEdit::TCaptionEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_caption(new cvn::CaptionHolder(this, this))
{ }

QString TCaptionEdit::caption() const
{
    return m_caption->caption();
}

void TCaptionEdit::setCaption(const QString &caption)
{
    m_caption->setCaption(caption);
}
