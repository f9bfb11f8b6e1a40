#pragma once

#include <QVector>

#include "skin/pixmapsource.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class Battery;
class QDomNode;
class QPaintEvent;
class SkinContext;

// Shows the computer's battery: a background and over it a pixmap chosen
// by charging state and charge, with the time left as tooltip. GUI thread.
class WBattery : public WWidget {
    Q_OBJECT
  public:
    // Reads the platform's battery, when there is one.
    explicit WBattery(QWidget* pParent = nullptr);
    // Takes ownership of the battery; null means none.
    WBattery(QWidget* pParent, Battery* pBattery);

    void setup(const QDomNode& node, const SkinContext& context);

  public slots:
    // Re-reads the battery and repaints.
    void update();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    void setPixmap(PaintablePointer* ppPixmap,
            const PixmapSource& source,
            Paintable::DrawMode mode,
            double scaleFactor);

    Battery* m_pBattery; // child
    PaintablePointer m_pCurrentPixmap;
    PaintablePointer m_pPixmapBack;
    PaintablePointer m_pPixmapUnknown;
    PaintablePointer m_pPixmapCharged;
    QVector<PaintablePointer> m_dischargingPixmaps;
    QVector<PaintablePointer> m_chargingPixmaps;
};
