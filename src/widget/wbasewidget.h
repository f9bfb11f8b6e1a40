#pragma once

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

class ControlParameterWidgetConnection;
class ControlWidgetPropertyConnection;
class QWidget;

// The text that Qt's debug stream writes for a value.
template<typename T>
QString debugText(const T& value) {
    QString text;
    QDebug(&text).nospace().noquote() << value;
    return text;
}

// The part of a skin widget that holds its control connections (owned),
// routes the widget's reads and writes to them and keeps its tooltip. The
// skin widget classes inherit their Qt widget class first and this second.
// GUI thread only.
class WBaseWidget {
  public:
    explicit WBaseWidget(QWidget* pWidget);
    virtual ~WBaseWidget();

    // Delivers the display connection's current value once, when one is
    // set. An override calls this first.
    virtual void Init();

    QWidget* toQWidget() {
        return m_pWidget;
    }

    // The widget takes ownership.
    void addConnection(ControlParameterWidgetConnection* pConnection);
    void addLeftConnection(ControlParameterWidgetConnection* pConnection);
    void addRightConnection(ControlParameterWidgetConnection* pConnection);
    void addPropertyConnection(ControlWidgetPropertyConnection* pConnection);

    // The connection must already be in one of the lists.
    void setDisplayConnection(ControlParameterWidgetConnection* pConnection);

    // Called by a connection whose control changed.
    virtual void onConnectedControlChanged(double parameter, double value) {
        Q_UNUSED(parameter);
        Q_UNUSED(value);
    }

    const QList<ControlParameterWidgetConnection*>& connections() const {
        return m_connections;
    }
    const QList<ControlParameterWidgetConnection*>& leftConnections() const {
        return m_leftConnections;
    }
    const QList<ControlParameterWidgetConnection*>& rightConnections() const {
        return m_rightConnections;
    }
    // Null when none is set.
    ControlParameterWidgetConnection* displayConnection() const {
        return m_pDisplayConnection;
    }

    // 0 when there is no connection to read.
    double getControlParameter() const;
    // The first left connection, else the first plain one.
    double getControlParameterLeft() const;
    double getControlParameterDisplay() const;
    // The first right connection; 0 without one.
    double getControlParameterRight() const;

    void resetControlParameter();
    void setControlParameter(double parameter);
    void setControlParameterDown(double parameter);
    void setControlParameterUp(double parameter);
    // The left list, or the plain connections when it is empty.
    void setControlParameterLeftDown(double parameter);
    void setControlParameterLeftUp(double parameter);
    // The right list only.
    void setControlParameterRightDown(double parameter);
    void setControlParameterRightUp(double parameter);

    void setBaseTooltip(const QString& tooltip);
    QString baseTooltip() const {
        return m_baseTooltip;
    }

    // On every tooltip event: in developer mode the tooltip becomes the
    // debug lines plus the base tooltip; otherwise nothing changes.
    void updateTooltip();

    // The developer tooltip lines; overrides call this first and append
    // their own lines.
    virtual void fillDebugTooltip(QStringList* pDebug);

  private:
    QList<ControlParameterWidgetConnection*> m_connections;
    ControlParameterWidgetConnection* m_pDisplayConnection;
    QList<ControlParameterWidgetConnection*> m_leftConnections;
    QList<ControlParameterWidgetConnection*> m_rightConnections;
    QList<ControlWidgetPropertyConnection*> m_propertyConnections;
    QWidget* const m_pWidget;
    QString m_baseTooltip;
};
