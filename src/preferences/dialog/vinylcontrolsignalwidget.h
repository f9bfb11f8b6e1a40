#pragma once

#include <QImage>
#include <QWidget>

#include "vinylcontrol/vinylsignalquality.h"

// Shows how well one deck's timecode is read: the decoder's scope picture
// with the quality as a bar beside it and the deck's name below. Fed by the
// vinyl-control manager while registered as its listener. GUI thread.
class VinylControlSignalWidget : public QWidget, public VinylSignalQualityListener {
    Q_OBJECT
  public:
    // deck: 0-based.
    VinylControlSignalWidget(QWidget* pParent, int deck);
    ~VinylControlSignalWidget() override;

    int deck() const {
        return m_deck;
    }
    float quality() const {
        return m_fQuality;
    }

    // Reports of other decks are ignored.
    void onVinylSignalQualityUpdate(const VinylSignalQualityReport& report) override;
    // Back to no signal.
    void resetWidget();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    const int m_deck;
    float m_fQuality;
    QImage m_scope;
};
