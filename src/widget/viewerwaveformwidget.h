#pragma once

#include <Qt>

#include "track/trackpointer.h"

class QDomNode;
class QWidget;
class SkinContext;

// The scrolling waveform widget of one deck as the viewer that hosts it
// uses it; the waveform widgets implement it. The viewer does not own
// it: the widget's QWidget announces its end with its destroyed signal.
// GUI thread only.
class ViewerWaveformWidget {
  public:
    virtual ~ViewerWaveformWidget() = default;

    virtual QWidget* getWidget() = 0;
    virtual Qt::Orientation getOrientation() const = 0;
    virtual double getZoomFactor() const = 0;
    // 0 while there is no waveform.
    virtual double getAudioSamplePerPixel() const = 0;
    // Clamps the zoom factor to [1, 10].
    virtual void setZoom(int zoom) = 0;
    // In [0, 1] across the widget.
    virtual void setPlayMarkerPosition(double position) = 0;
    virtual void setBeatGridAlpha(int alpha) = 0;
    // Reads the renderers' skin settings from the viewer's node.
    virtual void setup(const QDomNode& node, const SkinContext& context) = 0;
    // A null track clears it.
    virtual void setTrack(TrackPointer pTrack) = 0;
    virtual void resize(int width, int height) = 0;
};
