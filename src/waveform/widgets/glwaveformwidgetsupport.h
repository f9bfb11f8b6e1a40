#pragma once

#include "util/duration.h"

class QGLWidget;
class WaveformWidgetRenderer;

// What the OpenGL waveform widgets share between their construction and
// their frames. GUI thread only.

enum class ContextReport { Log, Quiet };

// After the widget turned its buffer swapping off (the factory swaps all
// widgets together): the context report logged when asked, and the
// widget's context made current.
void prepareGLWaveformWidget(QGLWidget* pWidget, ContextReport report);

// Makes the widget's context current unless it already is.
void makeContextCurrent(QGLWidget* pWidget);

// Paints the renderer's layer stack on the widget through QPainter; the
// time taken to open the painter.
tarvo::Duration paintGLWaveformFrame(QGLWidget* pWidget, WaveformWidgetRenderer* pRenderer);
