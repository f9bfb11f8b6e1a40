/*
 * Wraps a protobuf KeyMap and converts it to and from bytes, with Qt strings at the surface and
 * UTF-8 inside. The sub-version stays outside the serialised map, so whoever stores the bytes must
 * store it separately and set it again after loading.
 */
#include "track/keys.h"

#include <string>

#include "util/logger.h"

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

const char kKeyMapVersionString[] = "KeyMap-1.0";

} // anonymous namespace

// The parse result is not passed on; after a failure the object simply holds an empty map.
Keys::Keys(const QByteArray* pByteArray) {
    if (pByteArray) {
        readByteArray(*pByteArray);
    }
}

Keys::Keys(const tarvo::track::io::key::KeyMap& keyMap)
        : m_keyMap(keyMap) {
}

QString Keys::getVersion() const {
    return QString::fromLatin1(kKeyMapVersionString);
}

bool Keys::isValid() const {
    return m_keyMap.global_key() != tarvo::track::io::key::INVALID ||
            !m_keyMap.global_key_text().empty();
}

tarvo::track::io::key::ChromaticKey Keys::getGlobalKey() const {
    return m_keyMap.global_key();
}

QString Keys::getGlobalKeyText() const {
    const std::string& text = m_keyMap.global_key_text();
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QByteArray Keys::toByteArray() const {
    const std::string output = m_keyMap.SerializeAsString();
    return QByteArray(output.data(), static_cast<int>(output.size()));
}

bool Keys::readByteArray(const QByteArray& byteArray) {
    tarvo::track::io::key::KeyMap keyMap;
    if (!keyMap.ParseFromArray(byteArray.constData(), byteArray.size())) {
        kLogger.warning() << "ERROR: Could not parse Keys from QByteArray of size"
                          << byteArray.size();
        m_keyMap.Clear();
        return false;
    }
    // Parsing goes into a local map first, so m_keyMap takes over only a complete result, by
    // swapping instead of copying.
    m_keyMap.Swap(&keyMap);
    return true;
}
