#pragma once

#include <QObject>
#include <qopengl.h>

#include "track/trackpointer.h"
#include "waveform/renderers/waveformrenderersignalbase.h"

class QGLFramebufferObject;
class QGLShaderProgram;

// Draws the signal with shaders: the track's whole waveform is one
// texture, uploaded again when the waveform is replaced or has grown; a
// fragment shader decides per pixel of an off-screen frame buffer, four
// times the widget's resolution, which band covers it, and the frame
// buffer is drawn scaled down onto the widget. GUI thread, with the
// widget's OpenGL context current.
class GLSLWaveformRendererSignal : public QObject, public WaveformRendererSignalBase {
    Q_OBJECT
  public:
    // rgbShader selects the RGB mix shader instead of the band shader.
    GLSLWaveformRendererSignal(WaveformWidgetRenderer* pWaveformWidgetRenderer, bool rgbShader);
    ~GLSLWaveformRendererSignal() override;

    bool onInit() override;
    void onSetup(const QDomNode& node) override;
    void onResize() override;
    void onSetTrack() override;
    void draw(QPainter* painter, QPaintEvent* event) override;

    // Compiles, links and binds the shaders from the built-in resources;
    // false, and the layer draws nothing, when any step fails.
    bool loadShaders();
    // Reloads the shaders and saves the next frame buffer picture to
    // "m_framebuffer.png" in the working directory.
    void debugClick();

  public slots:
    void slotWaveformUpdated();

  private:
    bool loadTexture();
    void createFrameBuffer();
    void createGeometry();

    GLint m_unitQuadListId;
    GLuint m_textureId;
    TrackPointer m_loadedTrack;
    int m_loadedWaveform;
    QGLFramebufferObject* m_frameBuffer;
    bool m_bDumpPng;
    bool m_shadersValid;
    const bool m_rgbShader;
    QGLShaderProgram* m_shaderProgram;
};
