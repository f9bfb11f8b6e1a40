#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include "preferences/configkey.h"
#include "skin/valuetransformer.h"

class ControlProxy;
class WBaseWidget;

// Binds one control to one skin widget. Owns its control handle (as a Qt
// child) and its transformer; the widget owns the connection. GUI thread.
class ControlWidgetConnection : public QObject {
    Q_OBJECT
  public:
    // Takes ownership of pTransformer (may be null). A key naming no control
    // leaves the handle empty: it reads 0 and drops writes.
    ControlWidgetConnection(WBaseWidget* pBaseWidget,
            const ConfigKey& key,
            ValueTransformer* pTransformer);
    ~ControlWidgetConnection() override;

    // Delivers the control's current value (0 without control) once.
    void Init();

    // The control's parameter, through the transformer.
    double getControlParameter() const;

    const ConfigKey& getKey() const;

    virtual QString toDebugString() const = 0;

  protected slots:
    virtual void slotControlValueChanged(double value) = 0;

  protected:
    // The control's parameter for value (0 without control), transformed.
    double transformedParameterForValue(double value) const;

    WBaseWidget* m_pWidget;
    ControlProxy* m_pControl;
    std::unique_ptr<ValueTransformer> m_pValueTransformer;
};

// Carries the control's parameter to the widget and the widget's actions
// back to the control, each direction switched by the direction option and
// the moment of writing chosen by the emit option.
class ControlParameterWidgetConnection final : public ControlWidgetConnection {
    Q_OBJECT
  public:
    enum ConnectionDirection {
        NON = 0x00,
        FROM_WIDGET = 0x01,
        TO_WIDGET = 0x02,
        FROM_AND_TO_WIDGET = 0x03,
        DIRECTION_IS_DEFAULT = 0x04, // the skin named no direction
    };

    enum EmitTrigger {
        NEVER = 0x00,
        PRESS = 0x01,
        RELEASE = 0x02,
        PRESS_AND_RELEASE = 0x03,
        EMIT_IS_DEFAULT = 0x04, // the skin named no emit moment
    };

    // Texts of the low two bits.
    static QString directionToString(int directionOption);
    static QString emitToString(int emitOption);

    // Delivers no first value: the widget's Init does that for its display
    // connection.
    ControlParameterWidgetConnection(WBaseWidget* pBaseWidget,
            const ConfigKey& key,
            ValueTransformer* pTransformer,
            int directionOption,
            int emitOption);

    int directionOption() const {
        return m_directionOption;
    }
    void setDirectionOption(int directionOption) {
        m_directionOption = directionOption;
    }
    int emitOption() const {
        return m_emitOption;
    }
    void setEmitOption(int emitOption) {
        m_emitOption = emitOption;
    }

    // Writes happen only with FROM_WIDGET, the handle as sender, so the
    // change does not come back to this connection.
    void resetControl();
    void setControlParameter(double parameter);
    // Only with PRESS.
    void setControlParameterDown(double parameter);
    // Only with RELEASE.
    void setControlParameterUp(double parameter);

    QString toDebugString() const override;

  protected slots:
    void slotControlValueChanged(double value) override;

  private:
    int m_directionOption;
    int m_emitOption;
};

// Writes the control's parameter into a named Qt property of the widget on
// every change; never writes back.
class ControlWidgetPropertyConnection final : public ControlWidgetConnection {
    Q_OBJECT
  public:
    // Sets the property to the control's current parameter before it returns.
    ControlWidgetPropertyConnection(WBaseWidget* pBaseWidget,
            const ConfigKey& key,
            ValueTransformer* pTransformer,
            const QString& propertyName);

    QString toDebugString() const override;

  protected slots:
    void slotControlValueChanged(double value) override;

  private:
    const QByteArray m_propertyName;
};
