#pragma once

#include <QFrame>
#include <QRect>

#include "skin/pixmapsource.h"
#include "widget/paintable.h"
#include "widget/wbasewidget.h"

class QDomNode;
class QPaintEvent;
class SkinContext;

// A frame that lays its children out horizontally, vertically or stacked
// on top of each other, over a background image; while highlighted it
// shows its highlighted background instead. The layout's spacing, margins
// and alignment are Qt properties, so that style sheets can set them.
// GUI thread.
class WWidgetGroup : public QFrame, public WBaseWidget {
    Q_OBJECT
    Q_PROPERTY(int layoutSpacing READ layoutSpacing WRITE setLayoutSpacing DESIGNABLE true)
    Q_PROPERTY(QRect layoutContentsMargins READ layoutContentsMargins WRITE
                    setLayoutContentsMargins DESIGNABLE true)
    Q_PROPERTY(Qt::Alignment layoutAlignment READ layoutAlignment WRITE setLayoutAlignment
                    DESIGNABLE true)
    Q_PROPERTY(int highlight READ getHighlight WRITE setHighlight NOTIFY highlightChanged)
  public:
    explicit WWidgetGroup(QWidget* pParent = nullptr);

    // Background images, layout and size constraint from the skin node.
    virtual void setup(const QDomNode& node, const SkinContext& context);

    // Appended to the layout; nothing without a layout or for null.
    void addWidget(QWidget* pChild);

    void setPixmapBackground(
            const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);
    void setPixmapBackgroundHighlighted(
            const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);

    int getHighlight() const {
        return m_highlight;
    }
    // Re-polishes the group so that style sheet rules on the property
    // apply, and emits highlightChanged even for an unchanged value.
    void setHighlight(int highlight);

    // 0 without a layout.
    int layoutSpacing() const;
    // Negative spacing is refused with a warning. Spacing and margins are
    // skin pixels: times the scale factor of the group's set-up.
    void setLayoutSpacing(int spacing);
    // The margins as (x = left, y = top, width = right, height = bottom):
    // the layout's, or the group's own without a layout.
    QRect layoutContentsMargins() const;
    // Sets the group's and the layout's margins; a negative side is
    // refused with a warning.
    void setLayoutContentsMargins(QRect margins);
    // None without a layout.
    Qt::Alignment layoutAlignment() const;
    void setLayoutAlignment(Qt::Alignment alignment);

    void fillDebugTooltip(QStringList* pDebug) override;

  signals:
    void highlightChanged(int highlight);

  protected:
    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    int scaled(int pixels) const;

    PaintablePointer m_pPixmapBack;
    PaintablePointer m_pPixmapBackHighlighted;
    int m_highlight;
    double m_scaleFactor = 1.0;
};
