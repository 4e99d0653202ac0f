// The baseline of the start benchmark: a Qt program that shows a main window with a menu
// bar and a client area the size of Corvane's, says so and ends.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char *menu : {"&File", "&Edit", "&View", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
    auto *client = new QWidget(&window);
    client->setFixedSize(609, 607);
    window.setCentralWidget(client);
    window.show();
    QTimer::singleShot(0, &window, [&window]() {
        std::fputs("bare: main window shown\n", stdout);
        std::fflush(stdout);
        window.close();
    });
    return QApplication::exec();
}
