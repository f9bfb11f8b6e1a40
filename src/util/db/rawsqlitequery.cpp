#include "util/db/rawsqlitequery.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace {

sqlite3* rawHandle(const QSqlDatabase& database) {
    const QSqlDriver* pDriver = database.driver();
    if (!pDriver) {
        return nullptr;
    }
    const QVariant handle = pDriver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.data());
}

bool isAscii(const unsigned char* pText, int bytes) {
    unsigned char bits = 0;
    for (int i = 0; i < bytes; ++i) {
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
    if (sqlite3_prepare_v2(m_pDb, utf8.constData(), utf8.size(), &m_pStmt, nullptr) !=
            SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_pDb));
        sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
    }
}

RawSqliteQuery::~RawSqliteQuery() {
    sqlite3_finalize(m_pStmt);
}

bool RawSqliteQuery::next() {
    if (!m_pStmt) {
        return false;
    }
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
            return i;
        }
    }
    return -1;
}

qint64 RawSqliteQuery::int64Value(int column) const {
    return sqlite3_column_int64(m_pStmt, column);
}

QString RawSqliteQuery::text(int column) const {
    // ASCII reads the same in every encoding: taken as stored. Other texts
    // go through SQLite's own conversion, as the Qt driver's do, which also
    // keeps what is not valid UTF-8 as it was written.
    const auto* pUtf8 = sqlite3_column_text(m_pStmt, column);
    const int bytes = sqlite3_column_bytes(m_pStmt, column);
    if (pUtf8 && isAscii(pUtf8, bytes)) {
        return QString::fromLatin1(reinterpret_cast<const char*>(pUtf8), bytes);
    }
    return QString::fromUtf16(static_cast<const ushort*>(sqlite3_column_text16(m_pStmt, column)),
            sqlite3_column_bytes16(m_pStmt, column) / 2);
}

QVariant RawSqliteQuery::value(int column) const {
    switch (sqlite3_column_type(m_pStmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_pStmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_pStmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_pStmt, column)),
                sqlite3_column_bytes(m_pStmt, column)));
    case SQLITE_NULL:
        // The Qt driver's NULL: a null text.
        return QVariant(QVariant::String);
    default:
        return QVariant(text(column));
    }
}
