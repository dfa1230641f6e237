#pragma once
// Helpers for widget tests: answering the next modal dialog, recording the
// URLs the program asks the desktop to open, reading pixels back, and
// reading and clicking the rows of a table.

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QDialog;
class QTableView;
class QWidget;

namespace guitest {

// Waits (from the event loop) for the next modal dialog, hands it to check,
// then closes it with act (by default reject(), as Escape does). Create it
// before the call that runs exec(); seen() tells whether a dialog came.
class ModalCloser : public QObject {
    Q_OBJECT
public:
    explicit ModalCloser(std::function<void(QDialog*)> check = nullptr,
                         std::function<void(QDialog*)> act = nullptr, int timeoutMs = 20000);
    ~ModalCloser() override;
    bool seen() const { return m_seen; }
    QString title() const { return m_title; }

private slots:
    void poll();

private:
    std::function<void(QDialog*)> m_check;
    std::function<void(QDialog*)> m_act;
    int m_left;
    bool m_seen = false;
    QString m_title;
};

// Sends Escape to the dialog, as the user would.
void pressEscape(QDialog* dialog);

// Answers the next save dialog with path, under the filter that names its
// suffix, as the Save button does; *sawFileDialog tells whether the dialog
// was a file dialog (any other is rejected); accepted, if given, runs just
// before the dialog is accepted.
ModalCloser answerSaveDialog(const QString& path, bool* sawFileDialog, std::function<void()> accepted = nullptr);

// Records every URL opened through QDesktopServices::openUrl (http, https,
// file and mailto) instead of opening it, while the recorder lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder();
    ~UrlRecorder() override;
    const QList<QUrl>& urls() const { return m_urls; }

public slots:
    void record(const QUrl& url) { m_urls.append(url); }

private:
    QList<QUrl> m_urls;
};

// While it lives, QDesktopServices::openUrl answers false for every URL
// (http, https, file, mailto) and opens nothing, as on a desktop with no
// program set for them: its handler names no method of its own, so Qt
// cannot call it (and prints one warning per URL).
class UrlRefuser : public QObject {
    Q_OBJECT
public:
    UrlRefuser();
    ~UrlRefuser() override;
};

// Sends one mouse event to the widget at a local point; the global point is
// the local one mapped, unless given.
void mouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton);
void mouseAt(QWidget* widget, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button = Qt::LeftButton);
// The pointer enters or leaves the widget.
void enter(QWidget* widget);
void leave(QWidget* widget);

// The widget as drawn now (its own painting and its children's).
QImage render(QWidget* widget);
// The colour of one pixel of the widget as drawn now.
QColor pixel(QWidget* widget, QPoint at);
// Whether two colours match within a tolerance on each channel.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 2);
// The colour of frame n (0 normal, 1 hover, 2 pressed, 3 disabled) of a
// four-frame picture, read at the frame's state probe in the file.
QColor frameColour(const QString& picturePath, int frame);
// Where a button of that size shows its state (the same pixel in every picture).
QPoint stateProbe(QSize button);
// A resource file's path: the resource folder beside bin/ + name ("/image/…").
QString resource(const QString& name);
// The size of a resource picture (invalid when it cannot be read).
QSize pictureSize(const QString& name);

// The texts of one column of the table, top to bottom.
QStringList column(QTableView* table, int col);
// The first row whose first column reads name; -1 when none does.
int rowOf(QTableView* table, const QString& name);
// Scrolls the row into view and clicks its second cell, as the user picks a row.
void clickRow(QTableView* table, int row);

}  // namespace guitest
