#pragma once

#include <QWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform painted with QPainter on a plain widget: the bands
// mixed into one colour per column.
class RGBWaveformWidget : public QWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    RGBWaveformWidget(const char* group, QWidget* pParent);
    ~RGBWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::RGBWaveform;
    }
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
