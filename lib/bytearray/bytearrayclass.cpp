/*
 * Presents byte buffers to QtScript as array-like objects, each keeping its QByteArray in a
 * variant in the object's data slot. For an indexed access the engine first asks queryProperty(),
 * whose id then reaches property() or setProperty(). Writes that grow a buffer pass checkSize()
 * and then resizeAndReport(). The static functions have no instance and find the class through the
 * data of the constructor function. Conversion from C++ looks that function up as the global
 * "ByteArray", so it must be installed under that name for results to become instances.
 */
#include "bytearray/bytearrayclass.h"

#include <QScriptEngine>

#include "bytearray/bytearrayclasspropertyiterator.h"
#include "bytearray/bytearrayprototype.h"

namespace {

// Points at the array inside the object's variant, so a write through it changes the script object
// itself. It is null when the data slot holds no QByteArray.
QByteArray* byteArrayOf(const QScriptValue& object) {
    return qscriptvalue_cast<QByteArray*>(object.data());
}

// Controller packets are small; a script cannot make one grow past this.
constexpr int kMaxSize = 16 * 1024 * 1024;

// Throws the script error for a size past the limit; false then.
bool checkSize(QScriptContext* pContext, qint64 size) {
    // Only the upper bound is tested. Negative sizes pass, and createInstance(int) and
    // resizeAndReport() turn them into 0.
    if (size <= kMaxSize) {
        return true;
    }
    if (pContext) {
        pContext->throwError(QScriptContext::RangeError,
                QStringLiteral("ByteArray size %1 is past the limit of %2 bytes")
                        .arg(QString::number(size), QString::number(kMaxSize)));
    }
    return false;
}

} // namespace

ByteArrayClass::ByteArrayClass(QScriptEngine* pEngine)
        : QObject(pEngine),
          QScriptClass(pEngine) {
    qScriptRegisterMetaType<QByteArray>(pEngine, byteArrayToScriptValue, byteArrayFromScriptValue);

    // Kept as an engine string handle so that each property access can compare names without
    // building a string.
    m_length = pEngine->toStringHandle(QStringLiteral("length"));

    // With QtOwnership the engine does not delete the prototype; its QObject parent, this class,
    // does. The exclude flags keep QObject's own methods and properties out of the scripts' sight.
    m_prototype = pEngine->newQObject(new ByteArrayPrototype(this),
            QScriptEngine::QtOwnership,
            QScriptEngine::SkipMethodsInEnumeration |
                    QScriptEngine::ExcludeSuperClassMethods |
                    QScriptEngine::ExcludeSuperClassProperties);
    // Chaining to Object.prototype lets byte arrays inherit the ordinary object methods, such as
    // hasOwnProperty.
    m_prototype.setPrototype(
            pEngine->globalObject().property("Object").property("prototype"));

    m_constructor = pEngine->newFunction(constructByteArray, m_prototype);
    // constructByteArray() and byteArrayToScriptValue() are static and recover the instance from
    // this slot.
    m_constructor.setData(pEngine->toScriptValue(this));
}

ByteArrayClass::~ByteArrayClass() = default;

QString ByteArrayClass::name() const {
    return QStringLiteral("ByteArray");
}

QScriptValue ByteArrayClass::createInstance(int size) {
    size = qMax(size, 0);
    engine()->reportAdditionalMemoryCost(size);
    return createInstance(QByteArray(size, '\0'));
}

QScriptValue ByteArrayClass::createInstance(const QByteArray& bytes) {
    QScriptValue data = engine()->newVariant(QVariant::fromValue(bytes));
    return engine()->newObject(this, data);
}

QScriptClass::QueryFlags ByteArrayClass::queryProperty(const QScriptValue& object,
        const QScriptString& name,
        QueryFlags flags,
        uint* id) {
    QByteArray* pBytes = byteArrayOf(object);
    if (!pBytes) {
        return QueryFlags();
    }
    // Keeping all flags makes "length" both readable and writable through this class.
    if (name == m_length) {
        return flags;
    }
    bool isIndex = false;
    const quint32 index = name.toArrayIndex(&isIndex);
    // Names such as "chop" are no index; giving no flags sends them on to the prototype.
    if (!isIndex) {
        return QueryFlags();
    }
    // Indices from 2^31 up turn negative, for example 4294967294 becomes -2. Their read flag is
    // cleared below, and setProperty() ignores such writes.
    const qint32 pos = static_cast<qint32>(index);
    *id = static_cast<uint>(pos);
    if (pos < 0 || pos >= pBytes->size()) {
        // Reads past the end go to the ordinary lookup (undefined).
        flags &= ~HandlesReadAccess;
    }
    return flags;
}

QScriptValue ByteArrayClass::property(const QScriptValue& object,
        const QScriptString& name,
        uint id) {
    QByteArray* pBytes = byteArrayOf(object);
    if (!pBytes) {
        return QScriptValue();
    }
    if (name == m_length) {
        return QScriptValue(pBytes->size());
    }
    const qint32 pos = static_cast<qint32>(id);
    if (pos < 0 || pos >= pBytes->size()) {
        return QScriptValue();
    }
    // The step through uchar makes a byte 0xFF read as 255 and not as -1.
    return QScriptValue(static_cast<uint>(static_cast<uchar>(pBytes->at(pos))));
}

void ByteArrayClass::setProperty(QScriptValue& object,
        const QScriptString& name,
        uint id,
        const QScriptValue& value) {
    QByteArray* pBytes = byteArrayOf(object);
    if (!pBytes) {
        return;
    }
    if (name == m_length) {
        // A negative length empties the array, since resizeAndReport() raises it to 0.
        const qint32 size = value.toInt32();
        if (checkSize(engine()->currentContext(), size)) {
            resizeAndReport(*pBytes, size);
        }
        return;
    }
    const qint32 pos = static_cast<qint32>(id);
    if (pos < 0) {
        return;
    }
    if (pos >= pBytes->size()) {
        // The sum is made in 64 bits because pos + 1 would overflow an int at the largest index.
        // Writing index 5 of a 3-byte array resizes it to 6, and bytes 3 and 4 read as 0.
        if (!checkSize(engine()->currentContext(), qint64{pos} + 1)) {
            return;
        }
        resizeAndReport(*pBytes, pos + 1);
    }
    (*pBytes)[pos] = static_cast<char>(value.toInt32() & 0xFF);
}

QScriptValue::PropertyFlags ByteArrayClass::propertyFlags(const QScriptValue&,
        const QScriptString& name,
        uint) {
    if (name == m_length) {
        return QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;
    }
    return QScriptValue::Undeletable;
}

QScriptClassPropertyIterator* ByteArrayClass::newIterator(const QScriptValue& object) {
    return new ByteArrayClassPropertyIterator(object);
}

QScriptValue ByteArrayClass::constructByteArray(QScriptContext* pContext, QScriptEngine*) {
    ByteArrayClass* pClass = qscriptvalue_cast<ByteArrayClass*>(pContext->callee().data());
    if (!pClass) {
        return QScriptValue();
    }
    const QScriptValue arg = pContext->argument(0);
    // Another ByteArray as argument gives a new object with the same bytes; later changes to one
    // do not show in the other.
    if (arg.instanceOf(pContext->callee())) {
        return pClass->createInstance(qvariant_cast<QByteArray>(arg.data().toVariant()));
    }
    // A missing argument is undefined and converts to 0, so a call without arguments makes an
    // empty array.
    const qint32 size = arg.toInt32();
    if (!checkSize(pContext, size)) {
        return QScriptValue();
    }
    return pClass->createInstance(size);
}

QScriptValue ByteArrayClass::byteArrayToScriptValue(QScriptEngine* pEngine, const QByteArray& bytes) {
    const QScriptValue ctor = pEngine->globalObject().property("ByteArray");
    ByteArrayClass* pClass = qscriptvalue_cast<ByteArrayClass*>(ctor.data());
    if (!pClass) {
        return pEngine->newVariant(QVariant::fromValue(bytes));
    }
    return pClass->createInstance(bytes);
}

void ByteArrayClass::byteArrayFromScriptValue(const QScriptValue& value, QByteArray& bytes) {
    // A value without bytes in its data slot converts to an empty array.
    bytes = qvariant_cast<QByteArray>(value.data().toVariant());
}

void ByteArrayClass::resizeAndReport(QByteArray& bytes, int newSize) {
    newSize = qMax(newSize, 0);
    // Taken before the resize, as it marks where the zero fill starts and how much growth to
    // report. Shrinking reports nothing.
    const int oldSize = bytes.size();
    bytes.resize(newSize);
    if (newSize > oldSize) {
        // QByteArray leaves grown bytes unset; scripts may send them.
        std::fill(bytes.begin() + oldSize, bytes.end(), '\0');
        engine()->reportAdditionalMemoryCost(newSize - oldSize);
    }
}
