/*
 * Passes true to GLSLWaveformWidget, which then adds GLSLWaveformRendererRGBSignal as its signal
 * layer.
 */
#include "waveform/widgets/glslrgbwaveformwidget.h"

GLSLRGBWaveformWidget::GLSLRGBWaveformWidget(const char* group, QWidget* pParent)
        : GLSLWaveformWidget(group, pParent, true) {
}

GLSLRGBWaveformWidget::~GLSLRGBWaveformWidget() = default;
