#pragma once
// A dialog fixed to the size of the background picture it paints, draggable
// by a band at its top once dragging is on; and a small frameless resize grip
// that reports the dragged position for its owner to resize a window.

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QImageDialog : public QDialog {
    Q_OBJECT
public:
    explicit QImageDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QImageDialog() override;

    // Fixes the dialog to the picture's size; a missing picture keeps the size.
    bool SetImageBackgroud(QString path);
    static QString GetApplicationPath() { return s_strAppPath; }
    // Lets the user drag the dialog by its top band (off at construction).
    void SetDragEnable(bool enable) { m_dragEnabled = enable; }

    static const int kDragBand = 36;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QString s_strAppPath;
    QImage m_background;
    bool m_dragEnabled = false;
    QRect m_dragAnchor;
    bool m_pressed = false;
};

class ResizeWidget : public QWidget {
    Q_OBJECT
public:
    explicit ResizeWidget(QWidget* parent = nullptr);
    ~ResizeWidget() override;

signals:
    // The global position the grip's reference point would have if it
    // followed the mouse.
    void emitResize(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_pressed = false;
    QPixmap m_picture;
    QPoint m_offset;
};
