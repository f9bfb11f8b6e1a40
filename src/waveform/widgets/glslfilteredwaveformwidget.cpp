/*
 * Passes false to GLSLWaveformWidget, which then adds GLSLWaveformRendererFilteredSignal as its
 * signal layer.
 */
#include "waveform/widgets/glslfilteredwaveformwidget.h"

GLSLFilteredWaveformWidget::GLSLFilteredWaveformWidget(const char* group, QWidget* pParent)
        : GLSLWaveformWidget(group, pParent, false) {
}

GLSLFilteredWaveformWidget::~GLSLFilteredWaveformWidget() = default;
