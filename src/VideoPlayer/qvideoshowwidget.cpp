#include "qvideoshowwidget.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

namespace {

const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 tc;
void main() {
    tc = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
})";

// The texture holds the bytes blue, green, red, alpha as if they were RGBA,
// so the colour channels are swapped back here (works on OpenGL ES too).
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tc;
uniform sampler2D frame;
void main() {
    vec4 c = texture2D(frame, tc);
    gl_FragColor = vec4(c.b, c.g, c.r, 1.0);
})";

}  // namespace

QVideoShowWidget::QVideoShowWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    connect(&m_slot, &FrameSlot::frameReady, this, &QVideoShowWidget::takeFrame, Qt::QueuedConnection);
}

QVideoShowWidget::~QVideoShowWidget()
{
    releaseGl();
    // The base class destroys the context later; this object is gone by then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void QVideoShowWidget::releaseGl()
{
    if (!m_program && !m_textureId)
        return;
    makeCurrent();
    if (m_textureId)
        glDeleteTextures(1, &m_textureId);
    m_textureId = 0;
    delete m_program;
    m_program = nullptr;
    doneCurrent();
}

void QVideoShowWidget::showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride)
{
    m_slot.post(data, width, height, stride);
}

void QVideoShowWidget::takeFrame()
{
    if (!m_slot.take(m_frame))
        return;
    m_dirty = true;
    update();
}

void QVideoShowWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // A new context (the widget moved to another window) starts without texture.
    m_textureId = 0;
    m_imageWidth = m_imageHeight = 0;
    m_dirty = true;
    delete m_program;
    m_program = new QOpenGLShaderProgram;
    m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    m_program->bindAttributeLocation("position", 0);
    m_program->bindAttributeLocation("texCoord", 1);
    if (!m_program->link()) {
        delete m_program;
        m_program = nullptr;
    }
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QVideoShowWidget::releaseGl, Qt::UniqueConnection);
}

void QVideoShowWidget::upload()
{
    m_dirty = false;
    ++m_uploads;
    const SlotFrame& f = m_frame;
    if (f.null || f.width <= 0 || f.height <= 0 || f.stride < f.width * 4) {
        m_imageWidth = m_imageHeight = 0;  // the next draw is plain black
        m_texture = videolayout::TextureSize();
        return;
    }
    if (!m_textureId)
        glGenTextures(1, &m_textureId);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    if (!videolayout::textureFits(m_texture, m_imageWidth, m_imageHeight, f.width, f.height, f.stride)) {
        m_texture = videolayout::textureSizeFor(f.width, f.height, f.stride);
        m_imageWidth = f.width;
        m_imageHeight = f.height;
        ++m_allocations;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_texture.powerWidth, m_texture.powerHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.stride / 4, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels.data());
}

void QVideoShowWidget::paintGL()
{
    if (m_dirty)
        upload();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_program || !m_textureId || m_imageWidth == 0 || m_imageHeight == 0)
        return;
    const float ws = m_texture.widthScale;
    const float hs = m_texture.heightScale;
    // Top-left, bottom-left, top-right, bottom-right: the first row is at the top.
    const GLfloat positions[] = {-1, 1, -1, -1, 1, 1, 1, -1};
    const GLfloat coords[] = {0, 0, 0, hs, ws, 0, ws, hs};
    m_program->bind();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    m_program->setUniformValue("frame", 0);
    m_program->enableAttributeArray(0);
    m_program->enableAttributeArray(1);
    m_program->setAttributeArray(0, GL_FLOAT, positions, 2);
    m_program->setAttributeArray(1, GL_FLOAT, coords, 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_program->disableAttributeArray(0);
    m_program->disableAttributeArray(1);
    m_program->release();
}
