#pragma once

#include <QDomNode>
#include <QString>
#include <QTimer>
#include <QVector>

#include "control/controlpushbutton.h"
#include "skin/pixmapsource.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class QFocusEvent;
class QMouseEvent;
class QPaintEvent;
class SkinContext;

// The skin's multi-state button: one pixmap (pressed and unpressed) and one
// text per state, chosen by the display connection's parameter. Presses and
// releases of the left and right mouse button write to the connections as
// the button mode of each mouse button says. GUI thread only.
class WPushButton : public WWidget {
    Q_OBJECT
    Q_PROPERTY(bool pressed READ isPressed)
    Q_PROPERTY(int displayValue READ readDisplayValue NOTIFY displayValueChanged)
  public:
    explicit WPushButton(QWidget* pParent = nullptr);
    WPushButton(QWidget* pParent,
            ControlPushButton::ButtonMode leftButtonMode,
            ControlPushButton::ButtonMode rightButtonMode);

    // Run after the element's connections were made; Init follows it.
    virtual void setup(const QDomNode& node, const SkinContext& context);

    bool isPressed() const {
        return m_bPressed;
    }
    // The display parameter truncated, remainder the number of states; 0
    // for NaN or without states. Negative for a negative parameter.
    int readDisplayValue() const;

    // Clears the pressed look and resizes every per-state list.
    void setStates(int iStates);
    int numberOfStates() const {
        return m_iNoStates;
    }

    // An index outside the states does nothing. A FIXED pixmap that is not
    // null sets the widget's fixed size.
    void setPixmap(int iState,
            bool bPressed,
            const PixmapSource& source,
            Paintable::DrawMode mode,
            double scaleFactor);
    void setPixmapBackground(
            const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);

    ControlPushButton::ButtonMode leftButtonMode() const {
        return m_leftButtonMode;
    }
    ControlPushButton::ButtonMode rightButtonMode() const {
        return m_rightButtonMode;
    }
    QString stateText(int iState) const {
        return m_text.value(iState);
    }
    int stateAlignment(int iState) const {
        return m_align.value(iState);
    }

    void fillDebugTooltip(QStringList* pDebug) override;

    // Both 300 ms.
    static constexpr int kPowerWindowTimeMillis = 300;
    static constexpr int kLongPressLatchingTimeMillis = 300;

  signals:
    void displayValueChanged(int value);

  public slots:
    void onConnectedControlChanged(double dParameter, double dValue) override;

  protected:
    // The number of states alone: the per-state lists keep their length
    // (painting stays within them).
    void setNumberOfStates(int iStates) {
        m_iNoStates = iStates;
    }

    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    void initButton(ControlPushButton::ButtonMode leftButtonMode,
            ControlPushButton::ButtonMode rightButtonMode);
    void updateStyle();
    bool isPowerWindowWithTwoStates() const;
    // The mode of the push button control behind the key; PUSH for any
    // other control or none.
    static ControlPushButton::ButtonMode modeOfControl(const ConfigKey& key);

    bool m_bPressed;
    int m_iNoStates;
    QVector<QString> m_text;
    QVector<PaintablePointer> m_pressedPixmaps;
    QVector<PaintablePointer> m_unpressedPixmaps;
    PaintablePointer m_pPixmapBack;
    ControlPushButton::ButtonMode m_leftButtonMode;
    ControlPushButton::ButtonMode m_rightButtonMode;
    // Only whether it still runs is read.
    QTimer m_clickTimer;
    QVector<int> m_align;
};
