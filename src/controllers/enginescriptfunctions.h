#pragma once

// The functions that mapping scripts call on "engine", declared once for
// the engine that carries them out and for the object that scripts reach.
// Every Q_INVOKABLE of the list is a script function.
#define TARVO_ENGINE_SCRIPT_FUNCTIONS \
    Q_INVOKABLE double getValue(QString group, QString name); \
    Q_INVOKABLE void setValue(QString group, QString name, double newValue); \
    Q_INVOKABLE double getParameter(QString group, QString name); \
    Q_INVOKABLE void setParameter(QString group, QString name, double newValue); \
    Q_INVOKABLE double getParameterForValue(QString group, QString name, double value); \
    Q_INVOKABLE void reset(QString group, QString name); \
    Q_INVOKABLE double getDefaultValue(QString group, QString name); \
    Q_INVOKABLE double getDefaultParameter(QString group, QString name); \
    Q_INVOKABLE void trigger(QString group, QString name); \
    Q_INVOKABLE void log(QString message); \
    Q_INVOKABLE void softTakeover(QString group, QString name, bool set); \
    Q_INVOKABLE void softTakeoverIgnoreNextValue(QString group, QString name); \
    Q_INVOKABLE QScriptValue makeConnection(QString group, QString name, QScriptValue callback); \
    Q_INVOKABLE QScriptValue connectControl(QString group, \
            QString name, \
            QScriptValue passedCallback, \
            bool disconnect = false); \
    Q_INVOKABLE int beginTimer(int interval, QScriptValue scriptCode, bool oneShot = false); \
    Q_INVOKABLE void stopTimer(int timerId); \
    Q_INVOKABLE void scratchEnable(int deck, \
            int intervalsPerRev, \
            double rpm, \
            double alpha, \
            double beta, \
            bool ramp = true); \
    Q_INVOKABLE void scratchTick(int deck, int interval); \
    Q_INVOKABLE void scratchDisable(int deck, bool ramp = true); \
    Q_INVOKABLE bool isScratching(int deck); \
    Q_INVOKABLE void brake(int deck, bool activate, double factor = 1.0, double rate = 1.0); \
    Q_INVOKABLE void spinback(int deck, bool activate, double factor = 1.8, double rate = -10.0); \
    Q_INVOKABLE void softStart(int deck, bool activate, double factor = 1.0);
