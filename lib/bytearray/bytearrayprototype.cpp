/*
 * Carries out script calls such as bytes.left(4) on the buffer inside the calling object. Each
 * method but valueOf() fetches that buffer through thisByteArray(), which is null when a script
 * applies the method to some other object; changes are then skipped and reads give an empty
 * result. Returned QByteArrays reach the script through the conversion that ByteArrayClass
 * registers.
 */
#include "bytearray/bytearrayprototype.h"

#include <QScriptEngine>

#include "bytearray/bytearrayclass.h"

namespace {
// A named constant lets equals() choose between two existing arrays without copying either.
const QByteArray kNoBytes;
} // namespace

ByteArrayPrototype::ByteArrayPrototype(QObject* pParent)
        : QObject(pParent) {
}

QByteArray* ByteArrayPrototype::thisByteArray() const {
    return qscriptvalue_cast<QByteArray*>(thisObject().data());
}

void ByteArrayPrototype::chop(int n) {
    if (QByteArray* pBytes = thisByteArray()) {
        pBytes->chop(n);
    }
}

bool ByteArrayPrototype::equals(const QByteArray& other) {
    const QByteArray* pBytes = thisByteArray();
    // An object without bytes counts as empty here and so equals an empty array.
    return (pBytes ? *pBytes : kNoBytes) == other;
}

QByteArray ByteArrayPrototype::left(int len) const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->left(len) : QByteArray();
}

QByteArray ByteArrayPrototype::mid(int pos, int len) const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->mid(pos, len) : QByteArray();
}

QByteArray ByteArrayPrototype::mid(int pos) const {
    // A length of -1 makes QByteArray::mid() take everything from pos to the end.
    return mid(pos, -1);
}

QScriptValue ByteArrayPrototype::remove(int pos, int len) {
    if (QByteArray* pBytes = thisByteArray()) {
        pBytes->remove(pos, len);
    }
    // Hands back the same object, not a copy, so scripts can chain calls on it.
    return thisObject();
}

QByteArray ByteArrayPrototype::right(int len) const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->right(len) : QByteArray();
}

QByteArray ByteArrayPrototype::simplified() const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->simplified() : QByteArray();
}

QByteArray ByteArrayPrototype::toBase64() const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->toBase64() : QByteArray();
}

QByteArray ByteArrayPrototype::toLower() const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->toLower() : QByteArray();
}

QByteArray ByteArrayPrototype::toUpper() const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->toUpper() : QByteArray();
}

QByteArray ByteArrayPrototype::trimmed() const {
    const QByteArray* pBytes = thisByteArray();
    return pBytes ? pBytes->trimmed() : QByteArray();
}

void ByteArrayPrototype::truncate(int pos) {
    if (QByteArray* pBytes = thisByteArray()) {
        pBytes->truncate(pos);
    }
}

QString ByteArrayPrototype::toLatin1String() const {
    const QByteArray* pBytes = thisByteArray();
    if (!pBytes) {
        return QString();
    }
    // The text ends at the first zero byte: 65, 66, 0, 67 gives "AB". The size bounds the search
    // when there is no zero.
    return QString::fromLatin1(pBytes->constData(), static_cast<int>(qstrnlen(pBytes->constData(), pBytes->size())));
}

QScriptValue ByteArrayPrototype::valueOf() const {
    // Yields the variant in the data slot, not a number or a string.
    return thisObject().data();
}
