#pragma once

#include "waveform/renderers/waveformrenderbackground.h"
#include "waveform/renderers/waveformrenderbeat.h"
#include "waveform/renderers/waveformrendermark.h"
#include "waveform/renderers/waveformrendermarkrange.h"
#include "waveform/renderers/waveformrendererendoftrack.h"
#include "waveform/renderers/waveformrendererpreroll.h"
#include "waveform/renderers/waveformwidgetrenderer.h"

// The layer stack every waveform widget type but the empty and the vsync
// test ones draws, in order, with the type's signal layer in the middle.
template<class SignalLayer>
void addStandardLayers(WaveformWidgetRenderer* pRenderer) {
    pRenderer->addRenderer<WaveformRenderBackground>();
    pRenderer->addRenderer<WaveformRendererEndOfTrack>();
    pRenderer->addRenderer<WaveformRendererPreroll>();
    pRenderer->addRenderer<WaveformRenderMarkRange>();
    pRenderer->addRenderer<SignalLayer>();
    pRenderer->addRenderer<WaveformRenderBeat>();
    pRenderer->addRenderer<WaveformRenderMark>();
}
