/*
 * Frames travel from the calling thread into m_slot, and its queued signal brings them to
 * takeFrame on the GUI thread, which fills m_frame, sets m_dirty and asks for a repaint. paintGL
 * then uploads the frame while the context is current and draws it as one quad. m_texture, the
 * image size and m_showsYuv describe what the textures hold, so both upload paths and the drawing
 * must agree on them. A zero image size means that there is nothing to draw. GL objects belong to
 * one context: initializeGL starts them afresh and releaseGl frees them.
 */
#include "qvideoshowwidget.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

namespace {

// The positions are clip coordinates already, so no matrix is applied; tc is interpolated between
// the corners for the fragment shaders.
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

// Limited-range ITU-R BT.601: Y from 16, U and V around 128, to RGB.
const char* const kYuvFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tc;
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
void main() {
    float y = texture2D(SamplerY, tc).r - 0.0625;
    float u = texture2D(SamplerU, tc).r - 0.5;
    float v = texture2D(SamplerV, tc).r - 0.5;
    gl_FragColor = vec4(1.164 * y + 1.596 * v,
                        1.164 * y - 0.392 * u - 0.813 * v,
                        1.164 * y + 2.017 * u,
                        1.0);
})";

// A linked program of the shared vertex shader and the given fragment shader; null when it fails.
QOpenGLShaderProgram* buildProgram(const char* fragment)
{
    auto* program = new QOpenGLShaderProgram;
    program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment);
    // Locations have to be bound before link() to take effect. drawQuad feeds positions to 0 and
    // texture coordinates to 1 without asking the program.
    program->bindAttributeLocation("position", 0);
    program->bindAttributeLocation("texCoord", 1);
    if (!program->link()) {
        delete program;
        return nullptr;
    }
    return program;
}

// Acts on the texture bound at the time and needs a current context. The textures have no mipmaps,
// and the default minifying filter expects them: without GL_LINEAR the texture would be incomplete
// and sample as black.
void setLinearFilters()
{
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

QVideoShowWidget::QVideoShowWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    // Queued, so that takeFrame runs in the GUI thread's event loop even when the frame was posted
    // from a decoding thread; update() may only be called there.
    connect(&m_slot, &FrameSlot::frameReady, this, &QVideoShowWidget::takeFrame, Qt::QueuedConnection);
}

QVideoShowWidget::~QVideoShowWidget()
{
    // Has to come first, while the context still exists to delete the textures and programs in.
    releaseGl();
    // The base class destroys the context later; this object is gone by then.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

void QVideoShowWidget::releaseGl()
{
    // Returns before makeCurrent() when nothing was created, as for a widget that was never shown.
    // Each name is zeroed after its deletion, so a second call, from the destructor after the
    // context's signal, ends here.
    if (!m_program && !m_yuvProgram && !m_textureId && !m_planeIds[0])
        return;
    makeCurrent();
    if (m_textureId)
        glDeleteTextures(1, &m_textureId);
    m_textureId = 0;
    if (m_planeIds[0])
        glDeleteTextures(3, m_planeIds);
    m_planeIds[0] = m_planeIds[1] = m_planeIds[2] = 0;
    delete m_program;
    m_program = nullptr;
    delete m_yuvProgram;
    m_yuvProgram = nullptr;
    doneCurrent();
}

void QVideoShowWidget::showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride)
{
    m_slot.post(data, width, height, stride);
}

void QVideoShowWidget::showYUVImage(unsigned char** planes, unsigned int width, unsigned int height,
                                    unsigned int* strides)
{
    m_slot.postYuv(planes, width, height, strides);
}

void QVideoShowWidget::takeFrame()
{
    // Without a frame to take, the textures stay as they are and no repaint is asked for.
    if (!m_slot.take(m_frame))
        return;
    m_dirty = true;
    update();
}

void QVideoShowWidget::initializeGL()
{
    // Resolves the GL functions for the new context; the gl calls of this class depend on it
    // having run.
    initializeOpenGLFunctions();
    // A new context (the widget moved to another window) starts without texture.
    m_textureId = 0;
    m_planeIds[0] = m_planeIds[1] = m_planeIds[2] = 0;
    // A zero size matches no real frame, so the next upload allocates its texture again. With
    // m_dirty set, the frame still kept in m_frame is uploaded into the new context without
    // waiting for another one.
    m_imageWidth = m_imageHeight = 0;
    m_dirty = true;
    delete m_program;
    m_program = buildProgram(kFragmentShader);
    delete m_yuvProgram;
    m_yuvProgram = buildProgram(kYuvFragmentShader);
    // Frees the objects while their context can still be made current. The unique connection keeps
    // a repeated initialisation with the same context from connecting twice.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QVideoShowWidget::releaseGl, Qt::UniqueConnection);
}

// Runs from paintGL only, as it needs the current context. The flag is cleared first, so repaints
// without a new frame reuse the textures.
void QVideoShowWidget::upload()
{
    m_dirty = false;
    ++m_uploads;
    const SlotFrame& f = m_frame;
    if (f.yuv && !f.null && f.width > 0 && f.height > 0) {
        uploadYuv();
        return;
    }
    // A BGRA row needs four bytes per pixel: 640 pixels take a stride of at least 2560, and a
    // shorter one is treated like a missing frame.
    if (f.null || f.yuv || f.width <= 0 || f.height <= 0 || f.stride < f.width * 4) {
        m_imageWidth = m_imageHeight = 0;  // the next draw is plain black
        m_texture = videolayout::TextureSize();
        return;
    }
    // m_texture and the image size serve both kinds of frame. After planes they say nothing about
    // the BGRA texture, so clearing the size forces an allocation even for a frame of equal
    // dimensions.
    if (m_showsYuv) {
        m_showsYuv = false;
        m_imageWidth = m_imageHeight = 0;  // the texture was sized for planes
    }
    if (!m_textureId)
        glGenTextures(1, &m_textureId);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    if (!videolayout::textureFits(m_texture, m_imageWidth, m_imageHeight, f.width, f.height, f.stride)) {
        m_texture = videolayout::textureSizeFor(f.width, f.height, f.stride);
        m_imageWidth = f.width;
        m_imageHeight = f.height;
        ++m_allocations;
        setLinearFilters();
        // Only reserves storage. Later frames that fit replace the pixels with glTexSubImage2D and
        // skip this allocation.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_texture.powerWidth, m_texture.powerHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Whole rows are uploaded, padding included, because the width passed is the stride in pixels.
    // With a width of 638 and a stride of 2560, 640 pixels per row go into a texture 1024 wide,
    // and widthScale 638/1024 keeps the two padding pixels out of the picture.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.stride / 4, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.pixels.data());
}

// The planes go into three one-channel textures: Y at the full size, U and V
// at half the width and height.
void QVideoShowWidget::uploadYuv()
{
    const SlotFrame& f = m_frame;
    if (!m_planeIds[0])
        glGenTextures(3, m_planeIds);
    const int rows[3] = {f.height, f.height / 2, f.height / 2};
    // Coming from BGRA, the stored size describes the other texture, so the planes are allocated
    // whatever the comparison would say.
    if (!m_showsYuv || !videolayout::yuvTextureFits(m_texture, m_imageWidth, m_imageHeight, f.width, f.height, f.strides)) {
        m_showsYuv = true;
        m_texture = videolayout::yuvTextureSizeFor(f.width, f.height, f.strides);
        m_imageWidth = f.width;
        m_imageHeight = f.height;
        ++m_allocations;
        for (int i = 0; i < 3; ++i) {
            // Halving both sides lets one set of texture coordinates serve all three planes. For
            // 640 x 360 with strides 640, 320, 320, Y gets 1024 x 512 and U and V 512 x 256;
            // 640/1024 and 320/512 are both 0.625.
            const int w = i == 0 ? m_texture.powerWidth : m_texture.powerWidth / 2;
            const int h = i == 0 ? m_texture.powerHeight : m_texture.powerHeight / 2;
            glBindTexture(GL_TEXTURE_2D, m_planeIds[i]);
            setLinearFilters();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    // Plane strides need not be multiples of four. At an alignment of 4, a stride of 322 would be
    // read as 324 and each row would slip two bytes further.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_planeIds[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.strides[i], rows[i], GL_LUMINANCE, GL_UNSIGNED_BYTE, f.plane(i));
    }
    // Back to GL's default, so that the setting doesn't leak into other uploads in this context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void QVideoShowWidget::paintGL()
{
    // Uploading waits until here because QOpenGLWidget makes the context current before it calls
    // paintGL.
    if (m_dirty)
        upload();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (m_imageWidth == 0 || m_imageHeight == 0)
        return;
    // Each plane sits on its own texture unit, and its sampler uniform gets that unit's number. If
    // the program for the present kind of frame failed to build, neither branch runs and the
    // surface stays cleared.
    if (m_showsYuv && m_yuvProgram && m_planeIds[0]) {
        m_yuvProgram->bind();
        const char* const samplers[3] = {"SamplerY", "SamplerU", "SamplerV"};
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, m_planeIds[i]);
            m_yuvProgram->setUniformValue(samplers[i], i);
        }
        drawQuad(m_yuvProgram);
        // Texture binds act on the active unit, so unit 0 is selected again for the code that
        // follows.
        glActiveTexture(GL_TEXTURE0);
    } else if (!m_showsYuv && m_program && m_textureId) {
        m_program->bind();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_textureId);
        m_program->setUniformValue("frame", 0);
        drawQuad(m_program);
    }
}

// One quad over the whole surface, the frame's share of the texture(s) stretched onto it.
void QVideoShowWidget::drawQuad(QOpenGLShaderProgram* program)
{
    const float ws = m_texture.widthScale;
    const float hs = m_texture.heightScale;
    // Top-left, bottom-left, top-right, bottom-right: the first row is at the top.
    const GLfloat positions[] = {-1, 1, -1, -1, 1, 1, 1, -1};
    // The first uploaded row lies at texture coordinate 0, so the quad's upper corners take 0 and
    // the lower ones hs; this shows the picture upright without flipping rows.
    const GLfloat coords[] = {0, 0, 0, hs, ws, 0, ws, hs};
    program->enableAttributeArray(0);
    program->enableAttributeArray(1);
    // These arrays are read from client memory when glDrawArrays runs, so they must stay alive
    // until then.
    program->setAttributeArray(0, GL_FLOAT, positions, 2);
    program->setAttributeArray(1, GL_FLOAT, coords, 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program->disableAttributeArray(0);
    program->disableAttributeArray(1);
    program->release();
}
