#pragma once

#include <Qt>

#include "waveform/renderers/waveformrenderersignalbase.h"
#include "waveform/waveform.h"

class QPainter;
class WaveformWidgetRenderer;

// The frame shared by the OpenGL line layers: the visible stretch of the
// waveform as entry indexes and the projection that maps it onto the
// widget. GUI thread, with the widget's OpenGL context current.
namespace glwaveform {

struct VisibleEntries {
    ConstWaveformPointer waveform; // keeps the data alive while drawing
    const WaveformData* data = nullptr;
    int dataSize = 0;
    // Even entry indexes of the leading and trailing edge; either may lie
    // outside the data.
    int firstIndex = 0;
    int lastIndex = 0;
};

// False when the renderer's track has no waveform data to draw.
bool visibleEntries(const WaveformWidgetRenderer& renderer, VisibleEntries* pEntries);

// The value range (bottom, top) across the widget for the alignment: both
// signs around the middle, or growing from one edge.
void valueRange(Qt::Alignment alignment, float* pBottom, float* pTop);

// Pushes a projection of left to right along the length and bottom to top
// across it; the matrix mode stays on the projection.
void pushProjection(Qt::Orientation orientation, double left, double right, double bottom, double top);

// Pushes a projection of entry indexes first to last along the length and
// values bottom to top across it, and a model view scaling values by the
// gain.
void pushMatrices(Qt::Orientation orientation,
        int firstIndex,
        int lastIndex,
        float bottom,
        float top,
        float valueScale);
void popMatrices();

// Centre alignment: the axis from first to last index at value 0.
void drawAxis(int firstIndex, int lastIndex, float width, float r, float g, float b, float a);

// Inside glBegin(GL_LINES): centred, a line from the left channel's value
// above the axis to the right channel's below it; otherwise a line from the
// axis to the larger of the two.
void channelLine(float x, float left, float right, bool centre);

} // namespace glwaveform

// The base of the OpenGL line layers: sets up each frame's native painting,
// gains, matrices and axis, and undoes it afterwards.
class GLWaveformLineLayer : public WaveformRendererSignalBase {
  public:
    explicit GLWaveformLineLayer(WaveformWidgetRenderer* pWaveformWidgetRenderer);

  protected:
    struct LineFrame {
        glwaveform::VisibleEntries entries;
        float allGain = 1.0f;
        float lowGain = 1.0f;
        float midGain = 1.0f;
        float highGain = 1.0f;
        bool centre = false;
        // The entries to draw, clamped to the data.
        int begin = 0;
        int end = 0;
    };

    // False, with nothing started, when there is nothing to draw. Otherwise
    // begins native painting with blending, pushes the matrices scaled by
    // the whole-signal gain, draws the axis (axisWidth wide) when centred
    // and sets smooth lines 1 / visual samples per pixel + extraLineWidth
    // wide. Each true return is to be closed with endLines().
    bool beginLines(QPainter* painter, float axisWidth, double extraLineWidth, LineFrame* pFrame);
    void endLines(QPainter* painter);
};
