/*
 * Gives the controls of a form their spoken names and makes displays reachable by Tab when a
 * screen reader runs. Names are either set once or composed by a stored function, which runs again
 * when a source caption changes or refresh() is called. The first Show event of the form fetches
 * the screen-reader answer, unless one was given before, and applyScreenReader() passes it to the
 * static texts and the registered stops. Combo boxes get an accessible interface of their own
 * through a factory that has to be installed before Qt caches its default one.
 */
#include "controls/qn508accessibilitymanager.h"

#include "common/screenreader.h"
#include "controls/qn508statictext.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Qt names a combo box on Linux by its current text, which then changes with every choice
// and leaves the box without a name of its own; here the name is the box's accessible name
// (or its buddy label's text) and the text is its value.
class NamedComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboBoxAccessible(QComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    { }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // For an editable box this is what stands in the edit part, which may be typed text that
        // matches no item. The other kinds of text, the name among them, come from the base class.
        if (t == QAccessible::Value)
            return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text()
                                                            : box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        s.editable = box()->isEditable();
        return s;
    }

    // The list first, then the edit part, as Qt's own combo box interface has them.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    // Has to mirror child(): 0 for the list, 1 for the edit part, -1 for anything else.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::showMenuAction(),
                QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString &name) override
    {
        // Both actions toggle the list, so pressing a box whose list is open closes it.
        if (name == QAccessibleActionInterface::showMenuAction()
            || name == QAccessibleActionInterface::pressAction()) {
            if (box()->view() && box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
        }
    }
};

QAccessibleInterface *programInterfaces(const QString &className, QObject *object)
{
    // Qt asks with the class name of the object and then with those of its base classes, so a
    // class derived from QComboBox arrives here too. A null result lets Qt go on to its other
    // factories.
    if (className == QLatin1String("QComboBox")) {
        if (auto *box = qobject_cast<QComboBox *>(object))
            return new NamedComboBoxAccessible(box);
    }
    return nullptr;
}

} // namespace

namespace cvn {

// Example: "&Last INR:" with " 2.4 " gives "Last INR 2.4", and a value of blanks alone gives "Last
// INR none". The pattern matches an ampersand that no other follows, so of a doubled one the
// second goes and "R&&D" is spoken as "R&D".
QString spokenValue(const QString &caption, const QString &value)
{
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    QString spoken = caption;
    spoken.remove(mnemonic);
    spoken = spoken.trimmed();
    if (spoken.endsWith(u':'))
        spoken.chop(1);
    const QString shown = value.trimmed();
    return spoken.trimmed() + u' ' + (shown.isEmpty() ? QStringLiteral("none") : shown);
}

namespace {

// Meant to be installed on the buttons themselves: it acts on the watched object, and only if that
// is a push button.
class FocusedButtonEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *button = qobject_cast<QPushButton *>(watched);
        if (!button || (key != Qt::Key_Return && key != Qt::Key_Enter))
            return false;
        if (button->isEnabled())
            button->click();
        // The key counts as handled even when the button is disabled, so it does not travel on to
        // the form and press a default button there.
        return true;
    }
};

} // namespace

void enterPressesFocusedButtons(QWidget *form)
{
    // The form is the parent of the filter, so the filter lives as long as the form and needs no
    // other owner.
    auto *filter = new FocusedButtonEnter(form);
    for (QPushButton *button : form->findChildren<QPushButton *>())
        button->installEventFilter(filter);
}

void installAccessibleFactories()
{
    // The initialiser of a static local runs once, so the factory is registered a single time
    // however many managers are made.
    static const bool installed = [] {
        QAccessible::installFactory(&programInterfaces);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace cvn

TQN508AccessibilityManager::TQN508AccessibilityManager(QWidget *form, Ask ask)
    : QObject(form)
    , m_form(form)
    , m_asked(ask == Ask::Never)
{
    setObjectName(QStringLiteral("amForm"));
    cvn::installAccessibleFactories();
    form->installEventFilter(this);
}

TQN508AccessibilityManager *TQN508AccessibilityManager::of(const QWidget *form)
{
    // The search stays with direct children, so the manager of a nested frame is not taken for
    // that of the form.
    return form
        ? form->findChild<TQN508AccessibilityManager *>(QString(), Qt::FindDirectChildrenOnly)
        : nullptr;
}

void TQN508AccessibilityManager::setAccessibleText(QWidget *control, const QString &name,
                                                   const QString &description)
{
    control->setAccessibleName(name);
    // An empty description leaves an earlier one in place; setHint() with an empty text clears it.
    if (!description.isEmpty())
        control->setAccessibleDescription(description);
    auto *box = qobject_cast<QComboBox *>(control);
    if (!box)
        return;
    // A box asked for before the program's interfaces were installed has Qt's own cached.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(box);
    // Once the cached interface is deleted, the next query builds a new one through
    // programInterfaces().
    if (node && !dynamic_cast<NamedComboBoxAccessible *>(node))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    if (box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
    // Its list, which takes the focus while it is open.
    box->view()->setAccessibleName(name);
}

void TQN508AccessibilityManager::setHint(QWidget *control, const QString &description)
{
    control->setAccessibleDescription(description);
}

void TQN508AccessibilityManager::setValueName(QWidget *control, std::function<QString()> compose,
                                              std::initializer_list<TQN508StaticText *> sources)
{
    m_values.append({control, std::move(compose)});
    // The connections keep the position and not a reference, because a later append may move the
    // entries in memory. Entries are not removed, so a position stays valid.
    const qsizetype index = m_values.size() - 1;
    for (TQN508StaticText *source : sources) {
        connect(source, &TQN508StaticText::captionChanged, this,
                [this, index]() { this->compose(m_values.at(index)); });
    }
    // Gives the control its name at once, without waiting for a source to change. The member is
    // called through this-> because the parameter of the same name hides it.
    this->compose(m_values.at(index));
}

void TQN508AccessibilityManager::compose(const ValueName &value)
{
    // The control may have been destroyed while its entry stays in the list; its function is then
    // not called.
    if (!value.control)
        return;
    // setAccessibleName announces the change (NameChanged): only a new name is set.
    const QString name = value.compose();
    if (value.control->accessibleName() != name)
        value.control->setAccessibleName(name);
    // Runs even when the name stayed the same.
    if (auto *text = qobject_cast<TQN508StaticText *>(value.control))
        text->updateTabStop();
}

void TQN508AccessibilityManager::refresh()
{
    for (const ValueName &value : std::as_const(m_values))
        compose(value);
}

void TQN508AccessibilityManager::addScreenReaderStop(QWidget *display, Qt::FocusPolicy otherwise)
{
    m_stops.append({display, otherwise});
    // A display added after the answer is known gets the right policy here; one added before is
    // switched by applyScreenReader().
    display->setFocusPolicy(TQN508StaticText::screenReaderTabStops() ? Qt::StrongFocus : otherwise);
}

void TQN508AccessibilityManager::applyScreenReader(bool active)
{
    // Set first, so an answer given before the form shows is not replaced by the one eventFilter()
    // would fetch. Calling again with false gives each remaining stop its own policy back.
    m_asked = true;
    TQN508StaticText::setScreenReaderTabStops(active);
    for (const Stop &stop : std::as_const(m_stops)) {
        if (stop.display)
            stop.display->setFocusPolicy(active ? Qt::StrongFocus : stop.otherwise);
    }
}

bool TQN508AccessibilityManager::eventFilter(QObject *watched, QEvent *event)
{
    // The answer is usually known by the time a form shows (it is looked for from the
    // program's start); a form told already keeps what it was told.
    if (watched == m_form && event->type() == QEvent::Show && !m_asked)
        applyScreenReader(ScreenReaderActive());
    return QObject::eventFilter(watched, event);
}
