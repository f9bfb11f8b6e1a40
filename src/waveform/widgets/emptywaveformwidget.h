#pragma once

#include <QWidget>

#include "waveform/widgets/waveformwidgetabstract.h"

// The type that shows no waveform: the background alone, painted only by
// Qt's own paint events; the render cycle leaves it alone.
class EmptyWaveformWidget : public QWidget, public WaveformWidgetAbstract {
    Q_OBJECT
  public:
    EmptyWaveformWidget(const char* group, QWidget* pParent);
    ~EmptyWaveformWidget() override;

    WaveformWidgetType::Type getType() const override {
        return WaveformWidgetType::EmptyWaveform;
    }
    // Paints nothing.
    tarvo::Duration render() override;
    QWidget* castToQWidget() override;
    using WaveformWidgetAbstract::resize;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
