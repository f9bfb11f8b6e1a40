#pragma once

#include <QDomNode>
#include <QGLWidget>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "skin/skincontext.h"
#include "track/trackpointer.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

class VSyncThread;

// A bare OpenGL widget that owns one waveform renderer and shows just the
// layers a test adds, over black. It stands in for the waveform widgets:
// every call into the renderer runs with the widget's context current,
// and a frame is painted into the back buffer and read from there, as the
// render loop would before it swaps.
class GLWaveformHarness : public QGLWidget {
  public:
    GLWaveformHarness(const char* group, int width, int height)
            : m_renderer(group) {
        setAutoBufferSwap(false);
        resize(width, height);
    }
    ~GLWaveformHarness() override {
        // The layers free their OpenGL objects in this context.
        makeCurrent();
    }

    WaveformWidgetRenderer& renderer() {
        return m_renderer;
    }

    // Shows the widget, then sets the renderer up from the node and
    // initialises and sizes its layers; false when a layer fails.
    bool start(const QDomNode& node, const SkinContext& context) {
        show();
        if (!QTest::qWaitForWindowExposed(this) || !isValid()) {
            return false;
        }
        makeCurrent();
        m_renderer.setup(node, context);
        const bool initialised = m_renderer.init();
        m_renderer.resize(width(), height(), static_cast<float>(devicePixelRatioF()));
        return initialised;
    }

    void setTrack(TrackPointer track) {
        makeCurrent();
        m_renderer.setTrack(std::move(track));
    }

    // One frame at the next vertical sync of the thread, drawn to the end.
    void draw(VSyncThread* pVSyncThread) {
        makeCurrent();
        m_renderer.onPreRender(pVSyncThread);
        {
            QPainter painter(this);
            painter.fillRect(rect(), Qt::black);
            m_renderer.draw(&painter, nullptr);
        }
        glFinish();
    }

    // The same, read back.
    QImage frame(VSyncThread* pVSyncThread) {
        draw(pVSyncThread);
        return grabFrameBuffer().convertToFormat(QImage::Format_RGB32);
    }

  protected:
    // Frames are drawn only by frame().
    void paintEvent(QPaintEvent* event) override {
        Q_UNUSED(event);
    }

  private:
    WaveformWidgetRenderer m_renderer;
};
