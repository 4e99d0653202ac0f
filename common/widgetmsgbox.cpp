#include "common/widgetmsgbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace cvn {

namespace {

struct ButtonChoice
{
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each box type in their Windows order (the default-button bits count in
// this order).
QList<ButtonChoice> buttonsFor(unsigned type)
{
    switch (type) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// As on Windows, Escape and the close box answer only a box with a Cancel button (Cancel)
// or a box with OK alone (OK); a question such as Yes/No must be answered with a button.
bool escapable(unsigned type)
{
    return type != MB_YESNO && type != MB_ABORTRETRYIGNORE;
}

// QMessageBox lets Escape and the close box choose "No" or "Abort" by itself.
class ApplicationMessageBox : public QMessageBox
{
public:
    ApplicationMessageBox(QWidget *parent, bool escapable)
        : QMessageBox(parent)
        , m_escapable(escapable)
    { }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_escapable && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_escapable) {
            QMessageBox::closeEvent(event);
        } else if (event->spontaneous()) {
            // The user's close box does nothing.
            event->ignore();
        } else {
            // The program itself may still close it (when it ends): no button was chosen.
            QDialog::closeEvent(event);
        }
    }

private:
    bool m_escapable;
};

QMessageBox::Icon iconFor(unsigned flags)
{
    switch (flags & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int WidgetMessageBoxPresenter::present(const QString &text, const QString &caption, unsigned flags)
{
    const unsigned type = flags & MB_TYPEMASK;
    ApplicationMessageBox box(QApplication::activeWindow(), escapable(type));
    if (!escapable(type)) {
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint);
    }
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(caption);
    box.setIcon(iconFor(flags));
    if (flags & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    const QList<ButtonChoice> choices = buttonsFor(type);
    QList<QPair<QAbstractButton *, int>> answers;
    for (const ButtonChoice &choice : choices)
        answers.append({box.addButton(choice.button), choice.answer});
    const auto defaultIndex = static_cast<qsizetype>((flags & MB_DEFMASK) >> 8);
    box.setDefaultButton(qobject_cast<QPushButton *>(
        answers.value(defaultIndex < answers.size() ? defaultIndex : 0).first));

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &answer : answers) {
        if (answer.first == clicked)
            return answer.second;
    }
    // Closed without a button (no escape button on this box): what Enter would choose.
    return defaultAnswer(flags);
}

void installWidgetMessageBoxes()
{
    static WidgetMessageBoxPresenter presenter;
    setMessageBoxPresenter(&presenter);
}

} // namespace cvn
