#pragma once
// The screenshot tour: shows the program's pages, dialogs and windows one by
// one on a real screen, saves each as a PNG and refuses blank pictures.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QImage;
class QWidget;

namespace screenshots {

class Tour {
public:
    explicit Tour(const QString& outDir);

    // Shows the window, lets it settle and saves it (with the window
    // manager's frame) as <name>.png.
    void save(const QString& name, QWidget* window);
    // Saves the whole screen as <name>.png.
    void saveScreen(const QString& name);
    // Runs the event loop for ms milliseconds.
    static void wait(int ms);
    // Waits until the window is on screen and the window manager has placed it.
    static bool waitShown(QWidget* window);

    // Where generated inputs (media clips) go.
    QString scratch(const QString& name) const;

    const QStringList& saved() const { return m_saved; }
    const QStringList& failures() const { return m_failures; }
    void fail(const QString& why) { m_failures << why; }

private:
    void keep(const QString& name, const QImage& image);

    QString m_outDir;
    QStringList m_saved;
    QStringList m_failures;
};

// The share of the picture's pixels that have its most common colour.
double commonestColourShare(const QImage& image);
// A picture is blank when one colour covers more than this share of it.
const double kBlankShare = 0.95;

// One stop of the tour: a name for the report and what it shows and saves.
struct Stop {
    const char* name;
    std::function<void(Tour&)> run;
};

// Every stop, in order: pages, dialogs, message kinds, the title bar, the
// control bar, the video player. Windows add their own stops to the table.
const std::vector<Stop>& stops();

}  // namespace screenshots
