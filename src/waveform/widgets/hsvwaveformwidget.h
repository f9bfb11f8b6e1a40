#pragma once

#include <QWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform painted with QPainter on a plain widget: one hue,
// lighter where the highs dominate.
class HSVWaveformWidget : public QWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    HSVWaveformWidget(const char* group, QWidget* pParent);
    ~HSVWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::HSVWaveform;
    }
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
