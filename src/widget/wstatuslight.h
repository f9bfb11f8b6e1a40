#pragma once

#include <QVector>

#include "skin/pixmapsource.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class QDomNode;
class QPaintEvent;
class SkinContext;

// An indicator lamp: shows the pixmap of the state that the connected
// control's value selects. GUI thread.
class WStatusLight : public WWidget {
    Q_OBJECT
  public:
    explicit WStatusLight(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context);

    // Indices outside the states are ignored; a pixmap that does not load
    // leaves the state empty.
    void setPixmap(int iState,
            const PixmapSource& source,
            Paintable::DrawMode mode,
            double scaleFactor);

    int state() const {
        return m_iPos;
    }
    int stateCount() const {
        return m_pixmaps.size();
    }

  public slots:
    void onConnectedControlChanged(double dParameter, double dValue) override;

  protected:
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    int m_iPos;
    QVector<PaintablePointer> m_pixmaps;
};
