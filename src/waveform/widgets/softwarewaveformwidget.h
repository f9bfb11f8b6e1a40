#pragma once

#include <QWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The scrolling waveform painted with QPainter on a plain widget: the three
// bands drawn as filled columns.
class SoftwareWaveformWidget : public QWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    SoftwareWaveformWidget(const char* group, QWidget* pParent);
    ~SoftwareWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::SoftwareWaveform;
    }
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
