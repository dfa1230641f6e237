/*
 * Drives widgets as a user would and reads back what they draw. ModalCloser works through timers,
 * so it acts inside the nested event loop that a modal dialog's exec() runs. The two URL classes
 * swap Qt's process-wide handlers in their constructors and remove them in their destructors, so
 * only one such object should live at a time. Synthetic events are delivered synchronously with
 * sendEvent. Pixel reads on widgets go through render, and the table helpers read the model, while
 * clickRow sends a real click to the viewport.
 */
#include "guitest.h"

#include "pictures.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Qt 5.15's offscreen platform never frees its screen objects. Widget tests
// link this file, so they let LeakSanitizer skip exactly those (full stacks are
// needed to see the plugin's frames) and still report every other leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace guitest {

namespace {
const int kPollMs = 20;
const char* const kSchemes[] = {"http", "https", "file", "mailto"};
}  // namespace

// The time-out becomes a number of polls, 20000 / 20 = 1000 by default, so it only runs down while
// an event loop is turning.
ModalCloser::ModalCloser(std::function<void(QDialog*)> check, std::function<void(QDialog*)> act, int timeoutMs)
    : m_check(std::move(check)), m_act(std::move(act)), m_left(timeoutMs / kPollMs)
{
    QTimer::singleShot(0, this, SLOT(poll()));
}

ModalCloser::~ModalCloser() = default;

void ModalCloser::poll()
{
    QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        // When the polls run out the closer gives up quietly and m_seen stays false.
        if (--m_left > 0)
            QTimer::singleShot(kPollMs, this, SLOT(poll()));
        return;
    }
    m_seen = true;
    m_title = dialog->windowTitle();
    if (m_check)
        m_check(dialog);
    // A given act replaces reject(), so it must close the dialog itself or exec() does not return.
    // No new poll is started afterwards: one closer handles one dialog.
    if (m_act)
        m_act(dialog);
    else
        dialog->reject();
}

void pressEscape(QDialog* dialog)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
}

UrlRecorder::UrlRecorder()
{
    // Qt finds the handler by its name, so record has to remain a slot with a single QUrl
    // argument.
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "record");
}

UrlRecorder::~UrlRecorder()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

UrlRefuser::UrlRefuser()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "noSuchMethod");
}

UrlRefuser::~UrlRefuser()
{
    for (const char* scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button)
{
    mouseAt(widget, type, local, widget->mapToGlobal(local), button);
}

void mouseAt(QWidget* widget, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button)
{
    // Follows Qt's rules for a drag: a press has the button as cause and as held, a move has it
    // only as held, a release only as cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent event(type, local, global, which, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void enter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

QImage render(QWidget* widget)
{
    return widget->grab().toImage();
}

QColor pixel(QWidget* widget, QPoint at)
{
    const QImage image = render(widget);
    // grab() follows the device pixel ratio; offscreen tests run at 1.
    return image.pixelColor(at);
}

bool sameColour(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor frameColour(const QString& picturePath, int frame)
{
    const QImage image(picturePath);
    // The four frames lie side by side: in a picture 200 wide each is 50, and frame 2 starts at x
    // = 100. An unreadable picture has width 0 and gives an invalid colour.
    const int w = image.width() / 4;
    if (w == 0)
        return QColor();
    return image.pixelColor(QPoint(frame * w, 0) + stateProbe(QSize(w, image.height())));
}

QPoint stateProbe(QSize button)
{
    return pictures::stateProbe(button.width(), button.height());
}

QString resource(const QString& name)
{
    QString dir = QApplication::applicationDirPath();
    // Cuts the last folder but keeps the slash: "/build/bin" becomes "/build/" and then
    // "/build/Resources". The name must therefore start with a slash.
    dir = dir.left(dir.lastIndexOf('/') + 1) + "Resources";
    return dir + name;
}

QSize pictureSize(const QString& name)
{
    const QImage image(resource(name));
    return image.isNull() ? QSize() : image.size();
}

QStringList column(QTableView* table, int col)
{
    QStringList texts;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        texts << table->model()->index(r, col).data().toString();
    return texts;
}

int rowOf(QTableView* table, const QString& name)
{
    return column(table, 0).indexOf(name);
}

void clickRow(QTableView* table, int row)
{
    const QModelIndex index = table->model()->index(row, 1);
    // A row outside the viewport has a rectangle outside it too, and the click would miss, so
    // scrolling comes first.
    table->scrollTo(index);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, table->visualRect(index).center());
}

ModalCloser answerSaveDialog(const QString& path, bool* sawFileDialog, std::function<void()> accepted)
{
    // The closer is built directly in the caller's variable, as a QObject cannot be copied. The
    // caller must keep sawFileDialog's target alive until the dialog has been answered.
    return ModalCloser(nullptr, [path, sawFileDialog, accepted](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        *sawFileDialog = dialog != nullptr;
        if (!dialog) {
            d->reject();
            return;
        }
        const QString suffix = QFileInfo(path).suffix();
        // For "chat.html" this looks for "*.html"; if several filters contain it, the last one
        // stays selected.
        for (const QString& filter : dialog->nameFilters())
            if (filter.contains("*." + suffix))
                dialog->selectNameFilter(filter);
        dialog->selectFile(path);
        if (accepted)
            accepted();
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still
        // reaches the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as the Save button
    });
}

}  // namespace guitest
