#pragma once
// The OpenGL surface that draws decoded BGRA frames: frames come from any
// thread through a FrameSlot and are uploaded into one reused texture on the
// GUI thread, then drawn stretched over the widget by a small shader.

#include "frameslot.h"
#include "videolayout.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

class QOpenGLShaderProgram;

class QVideoShowWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit QVideoShowWidget(QWidget* parent = nullptr);
    ~QVideoShowWidget() override;

    // Any thread: one frame of 4-byte BGRA pixels, rows `stride` bytes; the
    // pixels are copied before the call returns. Null data clears to black.
    void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride);

    // For tests and diagnostics.
    int uploadCount() const { return m_uploads; }
    int allocationCount() const { return m_allocations; }
    const videolayout::TextureSize& textureSize() const { return m_texture; }

protected:
    void initializeGL() override;
    void paintGL() override;

private slots:
    void takeFrame();

private:
    void upload();
    void releaseGl();

    FrameSlot m_slot;
    SlotFrame m_frame;
    bool m_dirty = false;
    GLuint m_textureId = 0;
    QOpenGLShaderProgram* m_program = nullptr;
    videolayout::TextureSize m_texture;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_uploads = 0;
    int m_allocations = 0;
};
