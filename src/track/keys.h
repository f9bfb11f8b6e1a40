#pragma once

#include <QByteArray>
#include <QString>

#include "proto/keys.pb.h"

// A track's key: the global key (or a key text that names no key), the key
// changes along the track and the sub-version of the analysis settings.
// A plain value; its owner guards it.
class Keys final {
  public:
    // Empty; parses the bytes when given (a failed parse leaves it empty).
    explicit Keys(const QByteArray* pByteArray = nullptr);
    explicit Keys(const tarvo::track::io::key::KeyMap& keyMap);

    // "KeyMap-1.0"
    QString getVersion() const;
    QString getSubVersion() const {
        return m_subVersion;
    }
    void setSubVersion(const QString& subVersion) {
        m_subVersion = subVersion;
    }

    // A global key or a global key text.
    bool isValid() const;

    tarvo::track::io::key::ChromaticKey getGlobalKey() const;
    QString getGlobalKeyText() const;

    QByteArray toByteArray() const;
    // False, with a warning and an empty key map, for bytes that do not
    // parse.
    bool readByteArray(const QByteArray& byteArray);

    const tarvo::track::io::key::KeyMap& keyMap() const {
        return m_keyMap;
    }

  private:
    QString m_subVersion;
    tarvo::track::io::key::KeyMap m_keyMap;
};
