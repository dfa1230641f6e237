#pragma once
// The OpenGL surface that draws decoded frames: frames come from any thread
// through a FrameSlot and are uploaded on the GUI thread, then drawn
// stretched over the widget by a small shader. BGRA frames go into one
// reused texture; YUV 4:2:0 frames into three plane textures that a second
// shader turns into colour (limited-range BT.601).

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
    // Any thread: one YUV 4:2:0 frame, planes Y, U, V with their strides (Y
    // height rows, U and V height / 2 rows); copied before the call returns.
    // Null planes clear to black.
    void showYUVImage(unsigned char** planes, unsigned int width, unsigned int height, unsigned int* strides);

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
    void uploadYuv();
    void releaseGl();
    void drawQuad(QOpenGLShaderProgram* program);

    FrameSlot m_slot;
    SlotFrame m_frame;
    bool m_dirty = false;
    GLuint m_textureId = 0;
    GLuint m_planeIds[3] = {0, 0, 0};
    bool m_showsYuv = false;  // the frame in the textures came as YUV planes
    QOpenGLShaderProgram* m_program = nullptr;
    QOpenGLShaderProgram* m_yuvProgram = nullptr;
    videolayout::TextureSize m_texture;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_uploads = 0;
    int m_allocations = 0;
};
