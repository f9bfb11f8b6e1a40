#pragma once

#include <QDomNode>
#include <QVector>

#include "skin/pixmapsource.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class QPaintEvent;
class SkinContext;

// Shows one of a row of state pixmaps, picked by the display connection's
// parameter: N states split 0 … 1 into N equal parts, an exact multiple of
// 1/N showing the lower state. An optional background is drawn first; a
// disabled widget shows its own row when the skin gave one.
class WDisplay : public WWidget {
    Q_OBJECT
  public:
    explicit WDisplay(QWidget* pParent = nullptr);
    ~WDisplay() override;

    void setup(const QDomNode& node, const SkinContext& context);

    // Starts over with that many empty states and no background; a
    // negative number counts as 0.
    void setPositions(int numberOfStates);
    // pPixmaps is m_pixmaps or m_disabledPixmaps. An empty path keeps the
    // old entry.
    void setPixmap(QVector<PaintablePointer>* pPixmaps, int index, const QString& path,
            Paintable::DrawMode mode, double scaleFactor);
    void setPixmapBackground(const PixmapSource& source, Paintable::DrawMode mode,
            double scaleFactor);

    void onConnectedControlChanged(double parameter, double value) override;

    int numberOfStates() const {
        return m_pixmaps.size();
    }

  protected:
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    // Not yet limited to the list.
    int stateIndex(double parameter) const;

    int m_shownIndex;
    PaintablePointer m_pPixmapBack;
    QVector<PaintablePointer> m_pixmaps;
    bool m_bDisabledLoaded;
    QVector<PaintablePointer> m_disabledPixmaps;
};
