#pragma once

#include <QByteArray>
#include <QObject>
#include <QScriptClass>
#include <QScriptContext>
#include <QScriptString>
#include <QScriptValue>

// The script class behind the scripts' "ByteArray": an array of numbers
// 0 to 255 with a writable "length", index access that grows on write
// (new bytes are zero) and a prototype of QByteArray's methods. Making one
// also registers the conversion between QByteArray and its instances with
// the engine. Lives on the engine's thread; the engine is its parent.
class ByteArrayClass : public QObject, public QScriptClass {
    Q_OBJECT
  public:
    explicit ByteArrayClass(QScriptEngine* pEngine);
    ~ByteArrayClass() override;

    QScriptValue constructorFunction() const {
        return m_constructor;
    }
    QScriptValue createInstance(int size = 0);
    QScriptValue createInstance(const QByteArray& bytes);

    QueryFlags queryProperty(const QScriptValue& object,
            const QScriptString& name,
            QueryFlags flags,
            uint* id) override;
    QScriptValue property(const QScriptValue& object,
            const QScriptString& name,
            uint id) override;
    void setProperty(QScriptValue& object,
            const QScriptString& name,
            uint id,
            const QScriptValue& value) override;
    QScriptValue::PropertyFlags propertyFlags(const QScriptValue& object,
            const QScriptString& name,
            uint id) override;
    QScriptClassPropertyIterator* newIterator(const QScriptValue& object) override;
    QScriptValue prototype() const override {
        return m_prototype;
    }
    QString name() const override;

  private:
    static QScriptValue constructByteArray(QScriptContext* pContext, QScriptEngine* pEngine);
    static QScriptValue byteArrayToScriptValue(QScriptEngine* pEngine, const QByteArray& bytes);
    static void byteArrayFromScriptValue(const QScriptValue& value, QByteArray& bytes);
    // Resizes, zero-fills the added bytes and reports them to the engine.
    void resizeAndReport(QByteArray& bytes, int newSize);

    QScriptString m_length;
    QScriptValue m_prototype;
    QScriptValue m_constructor;
};

Q_DECLARE_METATYPE(ByteArrayClass*)
Q_DECLARE_METATYPE(QByteArray*)
