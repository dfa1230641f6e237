/*
 * Brings a widget on screen, grabs that area of the screen and writes it as a PNG in the output
 * folder. save and saveScreen both hand their image to keep, which writes the file first and then
 * measures how far one colour covers it. Problems do not stop the tour but collect in the failure
 * list, and a blank picture that was written appears in both lists.
 */
#include "tour.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace screenshots {

Tour::Tour(const QString& outDir) : m_outDir(outDir)
{
    QDir().mkpath(outDir);
    QDir().mkpath(outDir + "/.scratch");
}

QString Tour::scratch(const QString& name) const
{
    return m_outDir + "/.scratch/" + name;
}

void Tour::wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Tour::waitShown(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QElapsedTimer timer;
    timer.start();
    // Gives up after 10 s. The native window may not exist yet, hence the null test before
    // isExposed().
    while (timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (window->windowHandle() && window->windowHandle()->isExposed())
            break;
    }
    // The window manager frames and places a new window a little later.
    wait(400);
    return window->windowHandle() && window->windowHandle()->isExposed();
}

void Tour::save(const QString& name, QWidget* window)
{
    if (!waitShown(window)) {
        fail(name + ": the window never showed");
        return;
    }
    QScreen* screen = window->screen();
    // Qt learns a frameless window's frame late; the frame never lies inside it.
    const QRect frame = window->frameGeometry().united(window->geometry());
    // Window 0 means the whole screen, so the window manager's frame is included, as is anything
    // lying on top.
    keep(name, screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage());
}

void Tour::saveScreen(const QString& name)
{
    wait(200);
    keep(name, QGuiApplication::primaryScreen()->grabWindow(0).toImage());
}

void Tour::keep(const QString& name, const QImage& image)
{
    const QString path = m_outDir + "/" + name + ".png";
    if (image.isNull() || !image.save(path, "PNG")) {
        fail(name + ": cannot save " + path);
        return;
    }
    const double share = commonestColourShare(image);
    if (share > kBlankShare)
        fail(QString("%1: blank, one colour covers %2 % of it").arg(name).arg(share * 100, 0, 'f', 1));
    m_saved << QString("%1  %2x%3").arg(path).arg(image.width()).arg(image.height());
}

double commonestColourShare(const QImage& image)
{
    // A null image counts as wholly blank, which also avoids a division by zero below.
    if (image.isNull())
        return 1.0;
    // One 32-bit format lets each row be read as QRgb values.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    int commonest = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            commonest = qMax(commonest, ++counts[row[x]]);
    }
    return double(commonest) / (double(rgb.width()) * rgb.height());
}

}  // namespace screenshots
