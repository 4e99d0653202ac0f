// The baseline of the start benchmark: a Qt program that shows a main window with a menu
// bar and a client area the size of Corvane's, says when it is shown and when it first
// paints, and ends after that paint.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>

namespace {

// Says "painted" on the window's first paint, then closes it.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, m_window, [window = m_window]() {
                std::fputs("bare: main window painted\n", stdout);
                std::fflush(stdout);
                window->close();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char *menu : {"&File", "&Edit", "&View", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
    auto *client = new QWidget(&window);
    client->setFixedSize(609, 607);
    window.setCentralWidget(client);
    new FirstPaint(&window);
    window.show();
    QTimer::singleShot(0, &window, []() {
        std::fputs("bare: main window shown\n", stdout);
        std::fflush(stdout);
    });
    // A platform that never paints still ends the run.
    QTimer::singleShot(10000, &window, &QWidget::close);
    return QApplication::exec();
}
