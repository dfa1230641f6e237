/*
 * Starts the Qt application, calls textsize::install before any widget exists, places the shown
 * window with MainWindow::startPosition, logs two folder paths and runs the event loop until exit.
 */
#include "mainwindow.h"
#include "textsize.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopWidget>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    textsize::install(app);
    MainWindow window;
    window.show();
    const QDesktopWidget* desktop = QApplication::desktop();
    window.move(MainWindow::startPosition(desktop->size(), window.size()));
    const QString folder = QDir::currentPath();
    qDebug() << folder;
    qDebug() << folder.left(folder.lastIndexOf('/') + 1) + "Resources";
    return app.exec();
}
