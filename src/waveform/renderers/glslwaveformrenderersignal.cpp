/*
 * Paints the waveform in two passes: a fragment shader turns the waveform texture into a picture
 * in the frame buffer, and draw() then puts that picture on the widget. onInit() builds the
 * program and the texture and onResize() the frame buffer; until both the program and the buffer
 * are usable, draw() returns early. m_loadedWaveform holds the completion at the last upload made
 * by draw(), and the track and update handlers set it back to 0. When the waveform's completion is
 * above it, draw() uploads the texture again.
 */
#include "waveform/renderers/glslwaveformrenderersignal.h"

#include <QGLFramebufferObject>
#include <QGLShaderProgram>
#include <QImage>
#include <QPainter>
#include <QVector2D>
#include <QVector4D>

#include "track/track.h"
#include "util/logger.h"
#include "waveform/renderers/glwaveformlineframe.h"
#include "waveform/renderers/waveformsignalcolors.h"
#include "waveform/renderers/waveformwidgetrenderer.h"
#include "waveform/waveform.h"

namespace {

const tarvo::Logger kLogger("GLSLWaveformRendererSignal");

const QString kVertexShader = QStringLiteral(":shaders/passthrough.vert");
const QString kFilteredShader = QStringLiteral(":/shaders/filteredsignal.frag");
const QString kRgbShader = QStringLiteral(":/shaders/rgbsignal.frag");

// Acts on the bound texture, so glBindTexture() comes first. The waveform texture holds band
// levels, and blending neighbouring texels would mix separate entries. The default minifying
// filter also expects mipmaps, which are not uploaded here, and would leave the texture
// incomplete.
void setNearestFilters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void pushModelView() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, 0.0f);
}

// Maps -1 to 1 in both directions onto the viewport. The orientation is fixed to horizontal
// because the first pass has already turned the picture for a vertical widget; turning it again
// would be wrong.
void pushUnitMatrices() {
    glwaveform::pushProjection(Qt::Horizontal, -1.0, 1.0, -1.0, 1.0);
    pushModelView();
}

// The whole texture on a quad from left to right along x and from -1 to 1
// along y.
void texturedQuad(float left, float right) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(left, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(right, -1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(right, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(left, 1.0f, 0.0f);
    glEnd();
}

// Takes one matrix off each of the two stacks, matching one pushProjection() and one
// pushModelView(). The mode is set before each pop, so it works whatever mode is current.
void popMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

GLSLWaveformRendererSignal::GLSLWaveformRendererSignal(
        WaveformWidgetRenderer* pWaveformWidgetRenderer, bool rgbShader)
        : WaveformRendererSignalBase(pWaveformWidgetRenderer),
          m_unitQuadListId(-1),
          m_textureId(0),
          m_loadedWaveform(0),
          m_frameBuffer(nullptr),
          m_bDumpPng(false),
          m_shadersValid(false),
          m_rgbShader(rgbShader),
          m_shaderProgram(nullptr) {
}

GLSLWaveformRendererSignal::~GLSLWaveformRendererSignal() {
    if (m_textureId) {
        glDeleteTextures(1, &m_textureId);
    }
    delete m_shaderProgram;
    delete m_frameBuffer;
    m_loadedTrack.reset();
}

// Can be called again to reload. m_shadersValid drops to false first and becomes true after the
// last step, so a reload that fails halfway keeps draw() from using the incomplete program.
bool GLSLWaveformRendererSignal::loadShaders() {
    kLogger.debug() << "GLWaveformRendererSignalShader::loadShaders";
    m_shadersValid = false;
    if (!m_shaderProgram) {
        // Not initialised yet.
        return false;
    }

    if (m_shaderProgram->isLinked()) {
        m_shaderProgram->release();
    }
    // Without this a reload would link the new shaders together with the old ones, giving two main
    // functions per stage.
    m_shaderProgram->removeAllShaders();

    const auto failed = [this]() {
        kLogger.debug() << "GLWaveformRendererSignalShader::loadShaders - "
                        << m_shaderProgram->log();
        return false;
    };
    if (!m_shaderProgram->addShaderFromSourceFile(QGLShader::Vertex, kVertexShader)) {
        return failed();
    }
    if (!m_shaderProgram->addShaderFromSourceFile(
                QGLShader::Fragment, m_rgbShader ? kRgbShader : kFilteredShader)) {
        return failed();
    }
    if (!m_shaderProgram->link()) {
        return failed();
    }
    if (!m_shaderProgram->bind()) {
        kLogger.debug() << "GLWaveformRendererSignalShader::loadShaders - shaders binding failed";
        return false;
    }
    m_shadersValid = true;
    return true;
}

// Uploads the waveform of the renderer's current track, or drops the texture when there is none
// with at least two entries. pWaveform holds the data until glTexImage2D() has copied it. The
// result is true in both cases, and OpenGL errors go to the log.
bool GLSLWaveformRendererSignal::loadTexture() {
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    ConstWaveformPointer pWaveform;
    const WaveformData* data = nullptr;
    if (pTrack) {
        pWaveform = pTrack->getWaveform();
        if (pWaveform && pWaveform->getDataSize() > 1) {
            data = pWaveform->data();
        }
    }

    glEnable(GL_TEXTURE_2D);
    if (m_textureId == 0) {
        glGenTextures(1, &m_textureId);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            kLogger.warning() << "GLSLWaveformRendererSignal::loadTexture - m_textureId"
                              << m_textureId << "error" << error;
        }
    }
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        kLogger.warning() << "GLSLWaveformRendererSignal::loadTexture - bind error" << error;
    }
    setNearestFilters();

    if (data) {
        // One texel per entry: red low, green mid, blue high, alpha all.
        const int stride = pWaveform->getTextureStride();
        // The entries are folded into rows of stride texels. With a stride of 1024 and a texture
        // size of 4096 the image is 1024 by 4, and entry 2050 lies in row 2, column 2. The upload
        // reads the full texture size, which may be more than getDataSize().
        glTexImage2D(GL_TEXTURE_2D,
                0,
                GL_RGBA,
                stride,
                pWaveform->getTextureSize() / stride,
                0,
                GL_RGBA,
                GL_UNSIGNED_BYTE,
                data);
        error = glGetError();
        if (error != GL_NO_ERROR) {
            kLogger.warning() << "GLSLWaveformRendererSignal::loadTexture - glTexImage2D error"
                              << error;
        }
    } else {
        // Id 0 stands for no texture and makes the next call generate a new one.
        glDeleteTextures(1, &m_textureId);
        m_textureId = 0;
    }
    glDisable(GL_TEXTURE_2D);
    return true;
}

// Sizes are in device pixels: a widget of 300 by 100 with a ratio of 2 gets a buffer of 2400 by
// 800. A buffer has a fixed size, so a resize replaces it. One that turns out invalid is kept, and
// draw() checks for that.
void GLSLWaveformRendererSignal::createFrameBuffer() {
    const float ratio = m_waveformRenderer->getDevicePixelRatio();
    const int width = static_cast<int>(4 * m_waveformRenderer->getWidth() * ratio);
    const int height = static_cast<int>(4 * m_waveformRenderer->getHeight() * ratio);
    delete m_frameBuffer;
    m_frameBuffer = new QGLFramebufferObject(width, height, GL_TEXTURE_2D);
    if (!m_frameBuffer->isValid()) {
        kLogger.warning()
                << "GLSLWaveformRendererSignal::createFrameBuffer - frame buffer not valid";
    }
}

void GLSLWaveformRendererSignal::createGeometry() {
    if (m_unitQuadListId != -1) {
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    m_unitQuadListId = static_cast<GLint>(glGenLists(1));
    glNewList(static_cast<GLuint>(m_unitQuadListId), GL_COMPILE);
    texturedQuad(-1.0f, 1.0f);
    glEndList();
}

// The program object has to exist before loadShaders(), which otherwise gives up at once. A second
// call reuses the object and reloads the shaders into it.
bool GLSLWaveformRendererSignal::onInit() {
    m_loadedWaveform = 0;
    if (!m_shaderProgram) {
        m_shaderProgram = new QGLShaderProgram();
    }
    if (!loadShaders()) {
        return false;
    }
    createGeometry();
    return loadTexture();
}

void GLSLWaveformRendererSignal::onSetup(const QDomNode& node) {
    Q_UNUSED(node);
}

void GLSLWaveformRendererSignal::onResize() {
    createFrameBuffer();
}

// The old track is disconnected while m_loadedTrack still points to it; afterwards its updates
// would keep causing uploads here. loadTexture() asks the renderer for the track, not
// m_loadedTrack, so it can run before the pointer changes.
void GLSLWaveformRendererSignal::onSetTrack() {
    if (m_loadedTrack) {
        disconnect(m_loadedTrack.get(),
                &Track::waveformUpdated,
                this,
                &GLSLWaveformRendererSignal::slotWaveformUpdated);
    }
    m_loadedWaveform = 0;
    loadTexture();

    // Without a new track the old one is let go, so that it can be saved
    // and evicted.
    m_loadedTrack = m_waveformRenderer->getTrack();
    if (m_loadedTrack) {
        connect(m_loadedTrack.get(),
                &Track::waveformUpdated,
                this,
                &GLSLWaveformRendererSignal::slotWaveformUpdated);
    }
}

void GLSLWaveformRendererSignal::slotWaveformUpdated() {
    // A replacement waveform may be less complete than the old one. If 5000 were kept and the new
    // one stood at 200, draw() would upload nothing until it had passed 5000.
    m_loadedWaveform = 0;
    loadTexture();
}

void GLSLWaveformRendererSignal::debugClick() {
    loadShaders();
    m_bDumpPng = true;
}

void GLSLWaveformRendererSignal::draw(QPainter* painter, QPaintEvent* event) {
    Q_UNUSED(event);
    if (!m_frameBuffer || !m_frameBuffer->isValid() || !m_shadersValid) {
        return;
    }
    const TrackPointer pTrack = m_waveformRenderer->getTrack();
    if (!pTrack) {
        return;
    }
    const ConstWaveformPointer pWaveform = pTrack->getWaveform();
    if (!pWaveform) {
        return;
    }
    const int dataSize = pWaveform->getDataSize();
    if (dataSize < 2 || !pWaveform->data()) {
        return;
    }

    // The checks that can return come before this line. From here on endNativePainting() must be
    // reached, or QPainter would not get its state back.
    painter->beginNativePainting();

    // A waveform still being analysed is uploaded again as it grows.
    const int completion = pWaveform->getCompletion();
    // The completion is read before the upload, so progress made meanwhile is not lost: if 3000
    // was read and the analysis reaches 3400 during the upload, the next frame sees 3000 < 3400
    // and uploads again.
    if (m_loadedWaveform < completion) {
        loadTexture();
        m_loadedWaveform = completion;
    }

    float allGain = 1.0f;
    float lowGain = 1.0f;
    float midGain = 1.0f;
    float highGain = 1.0f;
    getGains(&allGain, &lowGain, &midGain, &highGain);

    // In frames, both channels of an entry pair together.
    const auto firstVisualIndex =
            static_cast<float>(m_waveformRenderer->getFirstDisplayedPosition() * dataSize * 0.5);
    // With 8000 entries, positions 0.25 and 0.5 give frames 1000 and 2000. They stay fractional,
    // so that scrolling does not jump from frame to frame.
    const auto lastVisualIndex =
            static_cast<float>(m_waveformRenderer->getLastDisplayedPosition() * dataSize * 0.5);

    glwaveform::pushProjection(m_orientation, firstVisualIndex, lastVisualIndex, -1.0, 1.0);
    pushModelView();

    // Uniforms are set on the bound program, so this comes before the setUniformValue() calls.
    m_shaderProgram->bind();
    // The first pass fills the whole buffer. With the widget's own viewport the picture would
    // cover a quarter of its width and height.
    glViewport(0, 0, m_frameBuffer->width(), m_frameBuffer->height());

    m_shaderProgram->setUniformValue("framebufferSize",
            QVector2D(static_cast<float>(m_frameBuffer->width()),
                    static_cast<float>(m_frameBuffer->height())));
    m_shaderProgram->setUniformValue("waveformLength", dataSize);
    m_shaderProgram->setUniformValue("textureSize", pWaveform->getTextureSize());
    m_shaderProgram->setUniformValue("textureStride", pWaveform->getTextureStride());
    m_shaderProgram->setUniformValue("firstVisualIndex", firstVisualIndex);
    m_shaderProgram->setUniformValue("lastVisualIndex", lastVisualIndex);
    m_shaderProgram->setUniformValue("allGain", allGain);
    m_shaderProgram->setUniformValue("lowGain", lowGain);
    m_shaderProgram->setUniformValue("midGain", midGain);
    m_shaderProgram->setUniformValue("highGain", highGain);

    const auto vec4 = [](qreal r, qreal g, qreal b, qreal a) {
        return QVector4D(static_cast<float>(r),
                static_cast<float>(g),
                static_cast<float>(b),
                static_cast<float>(a));
    };
    m_shaderProgram->setUniformValue(
            "axesColor", vec4(m_axesColor_r, m_axesColor_g, m_axesColor_b, m_axesColor_a));
    // Both shaders get their colours under the same uniform names; the flag picks which set of
    // skin colours goes in.
    if (m_rgbShader) {
        m_shaderProgram->setUniformValue(
                "lowColor", vec4(m_rgbLowColor_r, m_rgbLowColor_g, m_rgbLowColor_b, 1.0));
        m_shaderProgram->setUniformValue(
                "midColor", vec4(m_rgbMidColor_r, m_rgbMidColor_g, m_rgbMidColor_b, 1.0));
        m_shaderProgram->setUniformValue(
                "highColor", vec4(m_rgbHighColor_r, m_rgbHighColor_g, m_rgbHighColor_b, 1.0));
    } else {
        m_shaderProgram->setUniformValue(
                "lowColor", vec4(m_lowColor_r, m_lowColor_g, m_lowColor_b, 1.0));
        m_shaderProgram->setUniformValue(
                "midColor", vec4(m_midColor_r, m_midColor_g, m_midColor_b, 1.0));
        m_shaderProgram->setUniformValue(
                "highColor", vec4(m_highColor_r, m_highColor_g, m_highColor_b, 1.0));
    }

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_textureId);
    setNearestFilters();

    m_frameBuffer->bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The projection spans the same two indexes, so the quad covers the buffer exactly and the
    // shader runs for all its pixels. The texture coordinates therefore go from 0 to 1 across the
    // visible stretch, not across the whole track.
    texturedQuad(firstVisualIndex, lastVisualIndex);
    m_frameBuffer->release();
    m_shaderProgram->release();
    popMatrices();

    if (m_bDumpPng) {
        m_frameBuffer->toImage().save(QStringLiteral("m_framebuffer.png"));
        // One picture per debugClick(), not one per frame.
        m_bDumpPng = false;
    }

    // Second pass: the buffer is released and the first pass's matrices are popped, so this draws
    // to the widget. Blending keeps what lies beneath visible where the picture is transparent.
    pushUnitMatrices();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    const float ratio = m_waveformRenderer->getDevicePixelRatio();
    glViewport(0,
            0,
            static_cast<int>(m_waveformRenderer->getWidth() * ratio),
            static_cast<int>(m_waveformRenderer->getHeight() * ratio));
    // This texture is a picture, unlike the waveform's, so linear filtering is wanted: it blends
    // neighbouring pixels and softens the edges on the way down to widget size.
    glBindTexture(GL_TEXTURE_2D, m_frameBuffer->texture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texturedQuad(-1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    popMatrices();

    painter->endNativePainting();
}
