/*
 * Walks the indices of a byte buffer with a cursor that sits between elements. A step records the
 * index it passed, and name() and id() report that one. The size is read anew at every test, so a
 * loop over a shrinking array ends early.
 */
#include "bytearray/bytearrayclasspropertyiterator.h"

#include <QScriptEngine>

#include "bytearray/bytearrayclass.h"

ByteArrayClassPropertyIterator::ByteArrayClassPropertyIterator(const QScriptValue& object)
        : QScriptClassPropertyIterator(object) {
}

int ByteArrayClassPropertyIterator::size() const {
    const QByteArray* pBytes = qscriptvalue_cast<QByteArray*>(object().data());
    return pBytes ? pBytes->size() : 0;
}

bool ByteArrayClassPropertyIterator::hasNext() const {
    return m_index < size();
}

void ByteArrayClassPropertyIterator::next() {
    m_last = m_index;
    ++m_index;
}

bool ByteArrayClassPropertyIterator::hasPrevious() const {
    return m_index > 0;
}

void ByteArrayClassPropertyIterator::previous() {
    // Steps back before recording, so previous() right after next() reports the same index again.
    --m_index;
    m_last = m_index;
}

void ByteArrayClassPropertyIterator::toFront() {
    m_index = 0;
    m_last = -1;
}

void ByteArrayClassPropertyIterator::toBack() {
    m_index = size();
    m_last = -1;
}

QScriptString ByteArrayClassPropertyIterator::name() const {
    return object().engine()->toStringHandle(QString::number(m_last));
}

uint ByteArrayClassPropertyIterator::id() const {
    return static_cast<uint>(m_last);
}
