#pragma once

class QDomNode;
class QPainter;
class QPaintEvent;
class SkinContext;
class WaveformWidgetRenderer;

// One drawing layer of a waveform display. The renderer owns its layers
// and draws them in stack order; a layer reads the renderer's state and
// never changes it. GUI thread only.
class WaveformRendererAbstract {
  public:
    explicit WaveformRendererAbstract(WaveformWidgetRenderer* pWaveformWidgetRenderer)
            : m_waveformRenderer(pWaveformWidgetRenderer),
              m_dirty(true),
              m_scaleFactor(1.0) {
    }
    virtual ~WaveformRendererAbstract() = default;
    WaveformRendererAbstract(const WaveformRendererAbstract&) = delete;
    WaveformRendererAbstract& operator=(const WaveformRendererAbstract&) = delete;

    // Once, when the widget is built and its group's controls exist.
    virtual bool init() {
        return true;
    }
    // Reads the layer's settings from the viewer's skin node.
    virtual void setup(const QDomNode& node, const SkinContext& context) = 0;
    virtual void draw(QPainter* painter, QPaintEvent* event) = 0;
    virtual void onResize() {
    }
    virtual void onSetTrack() {
    }

    // Set by every resize; the layer clears it once it has rebuilt what
    // depends on the size.
    void setDirty(bool dirty = true) {
        m_dirty = dirty;
    }
    bool isDirty() const {
        return m_dirty;
    }
    void setScaleFactor(double scaleFactor) {
        m_scaleFactor = scaleFactor;
    }
    double scaleFactor() const {
        return m_scaleFactor;
    }

  protected:
    WaveformWidgetRenderer* const m_waveformRenderer;
    bool m_dirty;
    double m_scaleFactor;
};
