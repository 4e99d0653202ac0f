#include "common/widgetmsgbox.h"

#include <QApplication>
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
    QMessageBox box(QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(caption);
    box.setIcon(iconFor(flags));
    if (flags & MB_TOPMOST)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    const QList<ButtonChoice> choices = buttonsFor(flags & MB_TYPEMASK);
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
