// The visit pages' builders for their documented controls: a named field, button, date
// picker or read-only value, each with its hint.
#pragma once

#include "app/record/pagewidgets.h"
#include "common/clock.h"
#include "controls/qn508statictext.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

namespace cvn {

// The value cannot be edited, but its text can be selected by keyboard or mouse for copying. The
// spoken text becomes the accessible name, separate from the text shown.
inline TQN508StaticText *visitValue(QWidget *parent, const char *name, const QString &spoken)
{
    auto *label = named(new TQN508StaticText(parent), name);
    label->setAccessibleName(spoken);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

inline QLineEdit *visitField(QWidget *parent, const char *name, const QString &hint,
                             int maxLength = 0)
{
    auto *e = named(new QLineEdit(parent), name);
    setHint(e, hint);
    // Zero or less keeps QLineEdit's own default limit; passing 0 on would leave a field that
    // accepts no text.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

inline QPushButton *visitButton(QWidget *parent, const char *name, const QString &caption,
                                const QString &hint = {})
{
    auto *b = named(new QPushButton(caption, parent), name);
    if (!hint.isEmpty())
        setHint(b, hint);
    return b;
}

inline QDateEdit *visitDatePicker(QWidget *parent, const char *name, const QString &hint = {})
{
    // Starts on today(), since a QDateEdit built without a date would show its fixed default, 1
    // January 2000.
    auto *d = named(new QDateEdit(today(), parent), name);
    d->setCalendarPopup(true);
    if (!hint.isEmpty())
        setHint(d, hint);
    return d;
}

// Each pointer is dereferenced unchecked, so every control in the list must already exist.
inline void disableAll(std::initializer_list<QWidget *> controls)
{
    for (QWidget *w : controls)
        w->setEnabled(false);
}

} // namespace cvn
