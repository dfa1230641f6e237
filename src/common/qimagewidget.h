#pragma once
// The drawn widgets of the program: a picture stretched over a widget, and
// push buttons drawn from one picture of four equal frames side by side
// (normal, hover, pressed, disabled).

#include <QImage>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

class QImageWidget : public QWidget {
    Q_OBJECT
public:
    explicit QImageWidget(QWidget* parent = nullptr);

    // Shows the picture at path (an unreadable file shows nothing); with
    // fixSize the widget takes the picture's size. Always true.
    bool SetImageBackgroud(QString path, bool fixSize);
    // Shows the caller's picture, kept by pointer: it must outlive its showing.
    void setImageback(QImage* image, bool unused);
    void SetGrabEnable(bool enable) { m_grabEnable = enable; }
    bool GetGrabEnable() const { return m_grabEnable; }
    static QString GetApplicationPath() { return s_strAppPath; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_ownImage;
    QImage* m_image = nullptr;
    bool m_pressed = false;
    bool m_grabEnable = false;
    static QString s_strAppPath;
};

// Frame numbers of a four-frame button picture.
enum ButtonFrame { FrameNormal = 0, FrameHover = 1, FramePressed = 2, FrameDisabled = 3 };

// The state machine and painting shared by the two image buttons.
class ImageButtonSkin {
public:
    // Loads the picture; false (and nothing else changes but the picture)
    // when it has no width.
    bool load(const QString& path);
    const QImage& image() const { return m_image; }
    QSize frameSize() const { return QSize(m_image.width() / 4, m_image.height()); }
    int state() const { return m_state; }
    // Each returns whether the button must repaint; a disabled button keeps
    // its disabled frame.
    bool press(bool enabled) { return show(FramePressed, enabled); }
    bool release(bool enabled) { return back(FramePressed, enabled); }
    bool enter(bool enabled) { return show(FrameHover, enabled); }
    bool leave(bool enabled) { return back(FrameHover, enabled); }
    void enabledChanged(bool enabled) { m_state = enabled ? FrameNormal : FrameDisabled; }
    // Draws the frame of the state for a button w pixels wide.
    void paint(QPainter& painter, int w) const;

private:
    bool show(int frame, bool enabled);  // to frame unless shown already
    bool back(int frame, bool enabled);  // from frame to normal
    QImage m_image;
    int m_state = FrameNormal;
};

class QImageButton : public QPushButton {
public:
    explicit QImageButton(QWidget* parent = nullptr);
    // Loads the four-frame picture and fixes the button to one frame; false,
    // with the size left alone, when the picture has no width.
    bool setBtnImage(QString path);
    int state() const { return m_skin.state(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ImageButtonSkin m_skin;
};

class QTextImageButton : public QPushButton {
    Q_OBJECT
public:
    explicit QTextImageButton(QWidget* parent = nullptr);
    // Loads the picture and fixes the button to one frame (0 x 0 for an
    // unreadable picture); the caption rectangle becomes the whole button.
    bool setBtnImage(QString path);
    // The button's own caption, drawn only after setShowText(true).
    void setText(QString text);
    QString text() const { return m_text; }
    void setShowText(bool show) { m_showText = show; }
    void setTextRect(QRect rect) { m_textRect = rect; }
    void setTextPOS(int x, int y);
    QRect textRect() const { return m_textRect; }
    int state() const { return m_skin.state(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ImageButtonSkin m_skin;
    QString m_text;
    QRect m_textRect;
    bool m_showText = false;
};
