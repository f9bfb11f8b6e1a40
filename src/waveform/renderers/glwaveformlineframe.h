#pragma once

#include <Qt>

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

} // namespace glwaveform
