#pragma once

#include <QDebug>
#include <QString>
#include <QVariant>

#include <functional>

// The integer row id of a database table: -1 is the invalid id, every value
// of 0 or more is valid. Typed ids (TrackId, CrateId, ...) derive from it.
class DbId {
  public:
    typedef int value_type;

    constexpr DbId()
            : m_value(kInvalidValue) {
    }
    explicit constexpr DbId(value_type value)
            : m_value(value) {
    }
    explicit DbId(const QVariant& variant)
            : m_value(valueOf(variant)) {
    }

    constexpr bool isValid() const {
        return isValidValue(m_value);
    }
    constexpr value_type value() const {
        return m_value;
    }

    // The value as a QVariant holding an int, for binding to queries.
    QVariant toVariant() const {
        return QVariant(m_value);
    }
    // The value in decimal.
    QString toString() const {
        return QString::number(m_value);
    }

    friend constexpr bool operator==(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value == rhs.m_value;
    }
    friend constexpr bool operator!=(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value != rhs.m_value;
    }
    friend constexpr bool operator<(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value < rhs.m_value;
    }
    friend constexpr bool operator>(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value > rhs.m_value;
    }
    friend constexpr bool operator<=(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value <= rhs.m_value;
    }
    friend constexpr bool operator>=(const DbId& lhs, const DbId& rhs) {
        return lhs.m_value >= rhs.m_value;
    }

    friend QDebug operator<<(QDebug dbg, const DbId& id) {
        return dbg << id.m_value;
    }

    // The int value of the variant when it converts to an int of 0 or more
    // (text with blanks around a decimal number converts); otherwise -1
    // with the warning "Invalid database identifier value:".
    static value_type valueOf(QVariant variant);

  protected:
    static constexpr value_type kInvalidValue = -1;

    static constexpr bool isValidValue(value_type value) {
        return value >= 0;
    }

  private:
    value_type m_value;
};

// 32-bit FNV-1a over the four bytes of the value, lowest byte first.
inline uint qHash(const DbId& id, uint seed = 0) {
    quint32 hash = 2166136261u;
    const quint32 value = static_cast<quint32>(id.value());
    for (int i = 0; i < 4; ++i) {
        hash ^= (value >> (8 * i)) & 0xffu;
        hash *= 16777619u;
    }
    return hash ^ seed;
}
