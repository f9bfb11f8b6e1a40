/*
 * Prepares a statement on the SQLite handle beneath a Qt connection, binds its parameters by
 * index, and either runs it to the end with exec() or steps through its rows with next(). exec()
 * resets the statement and clears the bindings, so one object can be bound and run repeatedly;
 * next() does neither. Values go in and out as the Qt driver's types would. A failure is kept as a
 * code and a text until a later failure replaces it or a successful exec() clears it.
 */
#include "util/db/sqlitestatement.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace {

sqlite3* sqliteHandle(const QSqlDatabase& database) {
    // A closed connection counts as having no handle, which prepare() then turns into an error.
    if (!database.isOpen() || !database.driver()) {
        return nullptr;
    }
    const QVariant handle = database.driver()->handle();
    // Guards the cast below: another database's driver returns a handle of a different type.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    // The variant stores the pointer itself, so data() is the address of a sqlite3* and is
    // dereferenced once.
    return *static_cast<sqlite3* const*>(handle.data());
}

bool isAscii(const unsigned char* pText, int bytes) {
    unsigned char bits = 0;
    for (int i = 0; i < bytes; ++i) {
        // A top bit set in one byte stays set in the result: 0x61 | 0xC3 gives 0xE3.
        bits |= pText[i];
    }
    return bits < 0x80;
}

// Texts up to this length are looked at for the ASCII bind.
constexpr int kShortText = 256;

// ASCII, the common case, is bound as the UTF-8 it is: SQLite would
// convert a UTF-16 bind code unit by code unit. Anything else keeps the
// UTF-16 bind, so that what is stored stays what the query layer stores.
void bindUtf16(sqlite3_stmt* pStatement, int index, const QString& text) {
    const int size = text.size();
    const ushort* pUnits = text.utf16();
    // The limit is also the size of the stack buffer, so the loop cannot run past it. Longer texts
    // take the UTF-16 bind even when they are ASCII.
    if (size <= kShortText) {
        char bytes[kShortText];
        ushort any = 0;
        for (int i = 0; i < size; ++i) {
            any |= pUnits[i];
            // The cast cuts off the high byte of a unit; the copy is used only if the test below
            // shows that every unit was under 0x80.
            bytes[i] = static_cast<char>(pUnits[i]);
        }
        if (any < 0x80) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because this buffer is gone
            // before the statement runs. An empty text arrives here with size 0 and is stored as
            // '', not as NULL.
            sqlite3_bind_text(pStatement, index, bytes, size, SQLITE_TRANSIENT);
            return;
        }
    }
    // The length is in bytes, not units: 300 units are passed as 600.
    sqlite3_bind_text16(pStatement, index, pUnits, static_cast<int>(size * sizeof(QChar)),
            SQLITE_TRANSIENT);
}

// Qt::ISODateWithMs of a UTC date-time, "yyyy-MM-ddTHH:mm:ss.zzzZ", without
// the general formatter; other date-times go to it.
QString isoDateWithMs(const QDateTime& dateTime) {
    // Other time specs end in something other than "Z", or in nothing.
    if (dateTime.timeSpec() != Qt::UTC) {
        return dateTime.toString(Qt::ISODateWithMs);
    }
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The fixed layout has room for four year digits and no sign.
    if (date.year() < 0 || date.year() > 9999) {
        return dateTime.toString(Qt::ISODateWithMs);
    }
    char text[25];
    // Fills the field from its last digit backwards, which pads with zeros: put(20, 7, 3) writes
    // 7, 0, 0 from right to left and gives "007".
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[at + i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, date.year(), 4);
    text[4] = '-';
    put(5, date.month(), 2);
    text[7] = '-';
    put(8, date.day(), 2);
    text[10] = 'T';
    put(11, time.hour(), 2);
    text[13] = ':';
    put(14, time.minute(), 2);
    text[16] = ':';
    put(17, time.second(), 2);
    text[19] = '.';
    put(20, time.msec(), 3);
    text[23] = 'Z';
    text[24] = '\0';
    // The explicit length leaves the terminator out of the string.
    return QString::fromLatin1(text, 24);
}

} // namespace

SqliteStatement::SqliteStatement(const QSqlDatabase& database, const char* sql)
        : m_pDb(sqliteHandle(database)) {
    // With -1 SQLite reads up to the terminating zero.
    prepare(sql, -1);
}

SqliteStatement::SqliteStatement(const QSqlDatabase& database, const QString& sql)
        : m_pDb(sqliteHandle(database)) {
    // The bytes need to last just for the prepare call, as SQLite keeps its own copy of the text.
    const QByteArray utf8 = sql.toUtf8();
    prepare(utf8.constData(), utf8.size());
}

void SqliteStatement::prepare(const char* sql, int bytes) {
    if (!m_pDb) {
        // No SQLite call has failed here, so the error is set by hand. With no statement, binds
        // are ignored and exec() and next() return false.
        m_errorCode = SQLITE_MISUSE;
        m_errorText = QStringLiteral("The connection has no open SQLite handle");
        return;
    }
    const int rc = sqlite3_prepare_v2(m_pDb, sql, bytes, &m_pStatement, nullptr);
    if (rc != SQLITE_OK) {
        // Comes before the finalize, while the connection's message still belongs to the failed
        // prepare.
        setError(rc);
        sqlite3_finalize(m_pStatement);
        m_pStatement = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_pStatement);
}

int SqliteStatement::parameterIndex(const char* name) const {
    // SQLite's names include their prefix, as in ":id". An unknown name gives 0, an index the bind
    // methods ignore.
    return m_pStatement ? sqlite3_bind_parameter_index(m_pStatement, name) : 0;
}

void SqliteStatement::bind(int index, const QVariant& value) {
    // Parameters count from 1. A skipped bind leaves the parameter as it was, without an error.
    if (!m_pStatement || index <= 0) {
        return;
    }
    // The same storage classes as the query layer's SQLite driver.
    if (value.isNull()) {
        // A null QString or QByteArray inside the variant also ends here, while an empty but
        // non-null one is bound as an empty value.
        sqlite3_bind_null(m_pStatement, index);
        return;
    }
    switch (value.userType()) {
    case QMetaType::QByteArray: {
        const QByteArray* pBytes = static_cast<const QByteArray*>(value.constData());
        sqlite3_bind_blob(m_pStatement, index, pBytes->constData(), pBytes->size(),
                SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        sqlite3_bind_int(m_pStatement, index, value.toInt());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_pStatement, index, value.toDouble());
        break;
    // An unsigned 3000000000 does not fit the 32-bit bind, so it shares the 64-bit one.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_bind_int64(m_pStatement, index, value.toLongLong());
        break;
    case QMetaType::QDateTime:
        bindUtf16(m_pStatement, index, isoDateWithMs(value.toDateTime()));
        break;
    case QMetaType::QTime:
        bindUtf16(m_pStatement, index, value.toTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QString:
        bindUtf16(m_pStatement, index, *static_cast<const QString*>(value.constData()));
        break;
    default:
        // Types without a case of their own are bound as their text: a qulonglong 5 becomes '5'.
        bindUtf16(m_pStatement, index, value.toString());
        break;
    }
}

void SqliteStatement::bindText(int index, const QString& text) {
    if (!m_pStatement || index <= 0) {
        return;
    }
    // Keeps the distinction bind() makes: a null text is NULL, an empty one is ''.
    if (text.isNull()) {
        sqlite3_bind_null(m_pStatement, index);
    } else {
        bindUtf16(m_pStatement, index, text);
    }
}

void SqliteStatement::bindInt(int index, qint64 value) {
    if (m_pStatement && index > 0) {
        sqlite3_bind_int64(m_pStatement, index, value);
    }
}

bool SqliteStatement::exec() {
    if (!m_pStatement) {
        return false;
    }
    int rc = sqlite3_step(m_pStatement);
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(m_pStatement);
    }
    const bool done = rc == SQLITE_DONE;
    if (!done) {
        // Recorded before the reset and the clearing, so that the message is that of the failed
        // step.
        setError(rc);
    }
    // Reset at once: a statement left running would keep the transaction
    // from ending.
    sqlite3_reset(m_pStatement);
    // A reset alone keeps the bindings. Clearing them makes a parameter left unbound in the next
    // run NULL instead of the previous run's value. This happens after a failure too, so a retry
    // has to bind everything again.
    sqlite3_clear_bindings(m_pStatement);
    if (!done) {
        return false;
    }
    m_errorCode = 0;
    m_errorText.clear();
    return true;
}

bool SqliteStatement::next() {
    if (!m_pStatement) {
        return false;
    }
    // Nothing is reset here, not even at the end: the bindings stay, and a further call after the
    // last row starts the statement again.
    const int result = sqlite3_step(m_pStatement);
    if (result == SQLITE_ROW) {
        return true;
    }
    // The end and an error both return false; the recorded error tells them apart, though one from
    // an earlier call is not cleared here.
    if (result != SQLITE_DONE) {
        setError(result);
    }
    return false;
}

int SqliteStatement::columnCount() const {
    return m_pStatement ? sqlite3_column_count(m_pStatement) : 0;
}

int SqliteStatement::columnIndex(const QString& name) const {
    // Names compare as SQL names do, whatever their case.
    for (int i = 0; i < columnCount(); ++i) {
        if (name.compare(QString::fromUtf8(sqlite3_column_name(m_pStatement, i)),
                    Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    // Must be checked by the caller, as the reading methods take the column unchecked.
    return -1;
}

qint64 SqliteStatement::int64Value(int column) const {
    // Valid while next() has just returned true; a stored NULL reads as 0.
    return sqlite3_column_int64(m_pStatement, column);
}

// static
QString SqliteStatement::text(sqlite3_value* pValue) {
    // ASCII reads the same in every encoding: taken as stored. Other texts
    // go through SQLite's own conversion, as the Qt driver's do, which also
    // keeps what is not valid UTF-8 as it was written.
    const auto* pUtf8 = sqlite3_value_text(pValue);
    // The count follows the last conversion, so it is taken right after the UTF-8 one here and
    // after the UTF-16 one below.
    const int bytes = sqlite3_value_bytes(pValue);
    if (pUtf8 && isAscii(pUtf8, bytes)) {
        return QString::fromLatin1(reinterpret_cast<const char*>(pUtf8), bytes);
    }
    const auto* pUtf16 = static_cast<const ushort*>(sqlite3_value_text16(pValue));
    // Two bytes make one unit, so 6 bytes give a length of 3.
    return QString::fromUtf16(pUtf16, sqlite3_value_bytes16(pValue) / 2);
}

QVariant SqliteStatement::value(int column) const {
    // One call on the statement for the column; the value's own accessors
    // take no lock, which is safe on the connection's thread.
    sqlite3_value* const pValue = sqlite3_column_value(m_pStatement, column);
    // Asked before any accessor that may convert the value and with it the reported type.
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

void SqliteStatement::readValue(int column, QVariant* pValue) const {
    sqlite3_value* const pRaw = sqlite3_column_value(m_pStatement, column);
    const int heldType = pValue->userType();
    switch (sqlite3_value_type(pRaw)) {
    case SQLITE_INTEGER: {
        const qlonglong value = sqlite3_value_int64(pRaw);
        // A variant of another type must not be read as a qlonglong, so the type test stands
        // first. Without isNull(), a typed null variant could be taken for a stored 0 and left
        // null.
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
        // An empty but non-null string is replaced, so that NULL and '' stay distinct for the
        // reader.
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
        // Cheap tests run before the comparison of contents. A text that is not ASCII fails here
        // even when equal, and is converted and assigned anew.
        if (pUtf8 && !pHeld->isNull() && pHeld->size() == bytes && isAscii(pUtf8, bytes) &&
                *pHeld == QLatin1String(reinterpret_cast<const char*>(pUtf8), bytes)) {
            return;
        }
    }
    *pValue = QVariant(text(pRaw));
}

qint64 SqliteStatement::lastInsertRowId() const {
    // The id belongs to the connection, not to this statement, so it should be read before another
    // insert runs on the same connection.
    return m_pDb ? sqlite3_last_insert_rowid(m_pDb) : 0;
}

bool SqliteStatement::failedOnConstraint() const {
    // Extended result codes carry the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE,
    // 2067, gives 19, which is SQLITE_CONSTRAINT.
    return (m_errorCode & 0xff) == SQLITE_CONSTRAINT;
}

void SqliteStatement::setError(int code) {
    m_errorCode = code;
    // The connection's message describes its latest failed call, so this has to run before other
    // SQLite calls. Without a connection the general text for the code is used.
    m_errorText = QString::fromUtf8(m_pDb ? sqlite3_errmsg(m_pDb) : sqlite3_errstr(code));
}
