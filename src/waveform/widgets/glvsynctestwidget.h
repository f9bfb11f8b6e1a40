#pragma once

#include <QGLWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// Shows whether frames come at the display's pace: the background and a
// pattern that changes every frame, nothing of the track.
class GLVSyncTestWidget : public QGLWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    GLVSyncTestWidget(const char* group, QWidget* pParent);
    ~GLVSyncTestWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::GLVSyncTest;
    }
    // The time taken to open the painter.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;
};
