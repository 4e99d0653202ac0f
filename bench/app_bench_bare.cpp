// The baseline of the start benchmark: a Qt program that shows a main window with a menu
// bar and a client area the size of Corvane's, says when it is shown and when it first
// paints, and ends after that paint (CORVANE_AUTOCLOSE_MS later, as Corvane's scripted run
// does, so that the benchmark can read the process's peak memory first).
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Says "painted" on the window's first paint, then closes it.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, int closeAfterMs)
        : QObject(window)
        , m_window(window)
        , m_closeAfterMs(closeAfterMs)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, m_window, [window = m_window, ms = m_closeAfterMs]() {
                std::fputs("bare: main window painted\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(ms, window, &QWidget::close);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    int m_closeAfterMs;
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
    const int closeAfterMs = std::max(0, qEnvironmentVariableIntValue("CORVANE_AUTOCLOSE_MS"));
    new FirstPaint(&window, closeAfterMs);
    window.show();
    QTimer::singleShot(0, &window, []() {
        std::fputs("bare: main window shown\n", stdout);
        std::fflush(stdout);
    });
    // A platform that never paints still ends the run.
    QTimer::singleShot(10000, &window, &QWidget::close);
    return QApplication::exec();
}
