/*
 * Runs one statement through the SQLite C API on the handle a Qt connection already holds. The
 * constructor finds the handle and prepares; next() then steps to a row, whose columns are read by
 * int64Value(), value() or readValue(). The last two give the same variants, but readValue() first
 * compares with what the caller's variant holds. A failure to prepare or step is kept as text in
 * m_error.
 */
#include "util/db/rawsqlitequery.h"

#include <QSqlDriver>

#include <sqlite3.h>

#include <cstring>

namespace {

sqlite3* rawHandle(const QSqlDatabase& database) {
    const QSqlDriver* pDriver = database.driver();
    if (!pDriver) {
        return nullptr;
    }
    const QVariant handle = pDriver->handle();
    // The type name is checked before the cast below, because drivers of other databases hand out
    // handles of other types.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.data());
}

bool isAscii(const unsigned char* pText, int bytes) {
    unsigned char bits = 0;
    for (int i = 0; i < bytes; ++i) {
        // The bytes are merged so that one test at the end is enough: 0x41 | 0xC3 gives 0xC3,
        // which is not below 0x80. No bytes at all count as ASCII.
        bits |= pText[i];
    }
    return bits < 0x80;
}

} // namespace

RawSqliteQuery::RawSqliteQuery(const QSqlDatabase& database, const QString& statement)
        : m_pDb(rawHandle(database)),
          m_pStmt(nullptr) {
    if (!m_pDb) {
        m_error = QStringLiteral("no SQLite connection");
        return;
    }
    const QByteArray utf8 = statement.toUtf8();
    // With no tail pointer passed, anything after the first statement in the text is ignored.
    if (sqlite3_prepare_v2(m_pDb, utf8.constData(), utf8.size(), &m_pStmt, nullptr) !=
            SQLITE_OK) {
        // The message is copied before the next SQLite call, which may overwrite it.
        m_error = QString::fromUtf8(sqlite3_errmsg(m_pDb));
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

RawSqliteQuery::~RawSqliteQuery() {
    // Finalizing null does nothing, so a failed prepare needs no check. The connection handle is
    // borrowed and stays open.
    sqlite3_finalize(m_pStmt);
}

bool RawSqliteQuery::next() {
    if (!m_pStmt) {
        return false;
    }
    // Callers should stop at the first false: SQLite resets a finished statement by itself on a
    // further step and would run it again from its first row.
    const int result = sqlite3_step(m_pStmt);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_pDb));
    }
    return false;
}

int RawSqliteQuery::columnCount() const {
    return m_pStmt ? sqlite3_column_count(m_pStmt) : 0;
}

int RawSqliteQuery::columnIndex(const QString& name) const {
    // Names compare as SQL names do, whatever their case.
    for (int i = 0; i < columnCount(); ++i) {
        if (name.compare(QString::fromUtf8(sqlite3_column_name(m_pStmt, i)),
                    Qt::CaseInsensitive) == 0) {
            // The first match wins when two result columns share a name.
            return i;
        }
    }
    return -1;
}

qint64 RawSqliteQuery::int64Value(int column) const {
    // Needs a current row and a valid column, so a -1 from columnIndex() must be caught before.
    // SQLite converts what is stored: NULL reads as 0.
    return sqlite3_column_int64(m_pStmt, column);
}

// static
QString RawSqliteQuery::text(sqlite3_value* pValue) {
    // ASCII reads the same in every encoding: taken as stored. Other texts
    // go through SQLite's own conversion, as the Qt driver's do, which also
    // keeps what is not valid UTF-8 as it was written.
    const auto* pUtf8 = sqlite3_value_text(pValue);
    // Asked after sqlite3_value_text(), so that it counts the bytes of the UTF-8 form.
    const int bytes = sqlite3_value_bytes(pValue);
    if (pUtf8 && isAscii(pUtf8, bytes)) {
        return QString::fromLatin1(reinterpret_cast<const char*>(pUtf8), bytes);
    }
    const auto* pUtf16 = static_cast<const ushort*>(sqlite3_value_text16(pValue));
    return QString::fromUtf16(pUtf16, sqlite3_value_bytes16(pValue) / 2);
}

QVariant RawSqliteQuery::value(int column) const {
    // One call on the statement for the column; the value's own accessors
    // take no lock, which is safe on the connection's thread.
    sqlite3_value* const pValue = sqlite3_column_value(m_pStmt, column);
    // The type is asked for before the value is read, as a conversion may change what SQLite
    // reports.
    switch (sqlite3_value_type(pValue)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(pValue)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(pValue));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(pValue)),
                sqlite3_value_bytes(pValue)));
    case SQLITE_NULL:
        // The Qt driver's NULL: a null text.
        return QVariant(QVariant::String);
    default:
        return QVariant(text(pValue));
    }
}

void RawSqliteQuery::readValue(int column, QVariant* pValue) const {
    sqlite3_value* const pRaw = sqlite3_column_value(m_pStmt, column);
    const int heldType = pValue->userType();
    switch (sqlite3_value_type(pRaw)) {
    case SQLITE_INTEGER: {
        const qlonglong value = sqlite3_value_int64(pRaw);
        // The type is compared first, since constData() may be read as a qlonglong only if the
        // variant holds one. A typed null variant could pass for a stored 0, hence isNull().
        if (heldType != QMetaType::LongLong || pValue->isNull() ||
                *static_cast<const qlonglong*>(pValue->constData()) != value) {
            *pValue = QVariant(value);
        }
        return;
    }
    case SQLITE_FLOAT: {
        // Compared bit for bit: 0.0 and -0.0 are two values here.
        const double value = sqlite3_value_double(pRaw);
        if (heldType != QMetaType::Double || pValue->isNull() ||
                std::memcmp(pValue->constData(), &value, sizeof(value)) != 0) {
            *pValue = QVariant(value);
        }
        return;
    }
    case SQLITE_BLOB: {
        const auto* pBytes = static_cast<const char*>(sqlite3_value_blob(pRaw));
        const int size = sqlite3_value_bytes(pRaw);
        // An empty blob comes without bytes and reads as a null array.
        if (pBytes && heldType == QMetaType::QByteArray) {
            const auto* pHeld = static_cast<const QByteArray*>(pValue->constData());
            if (!pHeld->isNull() && pHeld->size() == size &&
                    std::memcmp(pHeld->constData(), pBytes, size) == 0) {
                return;
            }
        }
        *pValue = QVariant(QByteArray(pBytes, size));
        return;
    }
    case SQLITE_NULL:
        if (heldType != QMetaType::QString ||
                !static_cast<const QString*>(pValue->constData())->isNull()) {
            *pValue = QVariant(QVariant::String);
        }
        return;
    default:
        break;
    }
    if (heldType == QMetaType::QString) {
        const auto* pHeld = static_cast<const QString*>(pValue->constData());
        const auto* pUtf8 = sqlite3_value_text(pRaw);
        const int bytes = sqlite3_value_bytes(pRaw);
        // For ASCII one byte is one UTF-16 unit, so the lengths can be compared first: "abc" is 3
        // in both. An "é" has 2 bytes but 1 unit, fails here and is read anew by text().
        if (pUtf8 && !pHeld->isNull() && pHeld->size() == bytes && isAscii(pUtf8, bytes) &&
                *pHeld == QLatin1String(reinterpret_cast<const char*>(pUtf8), bytes)) {
            return;
        }
    }
    *pValue = QVariant(text(pRaw));
}
