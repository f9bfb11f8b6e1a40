#include "util/db/dbconnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include "util/db/dbwriteturns.h"
#include "util/logger.h"

namespace tarvo {

namespace {

const Logger kLogger("DbConnection");

const char kLexicographicalCollationFunc[] = "tarvoLexicographicalCollationFunc";

// Context: the connection's collator. The byte lengths of the UTF-16 texts
// are halved into code-unit counts.
int sqliteStringCompareUTF16(void* pContext,
        int len1, const void* data1,
        int len2, const void* data2) {
    const auto* pCollator = static_cast<const QCollator*>(pContext);
    const QString string1 = QString::fromRawData(
            static_cast<const QChar*>(data1), len1 / 2);
    const QString string2 = QString::fromRawData(
            static_cast<const QChar*>(data2), len2 / 2);
    return pCollator->compare(string1, string2);
}

QString textOfValue(sqlite3_value* pValue) {
    const auto* pText = sqlite3_value_text(pValue);
    const int bytes = sqlite3_value_bytes(pValue);
    return QString::fromUtf8(reinterpret_cast<const char*>(pText), bytes);
}

// The replacement of SQL's LIKE: pattern, string and the optional ESCAPE
// text. Gives no result (NULL) for a NULL pattern or string.
void sqliteLike(sqlite3_context* pContext, int argc, sqlite3_value** argv) {
    if (argc != 2 && argc != 3) {
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL ||
            sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        return;
    }
    QString pattern = textOfValue(argv[0]);
    QString string = textOfValue(argv[1]);
    QChar escape;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString escapeText = textOfValue(argv[2]);
        if (!escapeText.isEmpty()) {
            escape = escapeText.at(0);
        }
    }
    sqlite3_result_int(pContext,
            DbConnection::likeCompareLatinLow(&pattern, &string, escape));
}

bool isWildcardOrNothing(QChar c) {
    return c == QLatin1Char('%') || c == QLatin1Char('_');
}

// Matches the folded pattern p[0, pn) against the whole folded string
// s[0, sn). Recurses once per run of "%".
bool likeMatch(const QChar* p, int pn, const QChar* s, int sn, QChar escape) {
    const bool hasEscape = !escape.isNull();
    int pi = 0;
    int si = 0;
    while (pi < pn) {
        const QChar c = p[pi++];
        if (c == QLatin1Char('%')) {
            while (pi < pn && isWildcardOrNothing(p[pi])) {
                if (p[pi] == QLatin1Char('_')) {
                    if (si >= sn) {
                        return false;
                    }
                    ++si;
                }
                ++pi;
            }
            if (pi == pn) {
                return true;
            }
            // The rest starts with a literal or the escape character.
            const bool literalNext = !(hasEscape && p[pi] == escape);
            for (int k = si; k < sn || (k == sn && !literalNext); ++k) {
                if (literalNext && s[k] != p[pi]) {
                    continue;
                }
                if (likeMatch(p + pi, pn - pi, s + k, sn - k, escape)) {
                    return true;
                }
            }
            return false;
        } else if (c == QLatin1Char('_')) {
            if (si >= sn) {
                return false;
            }
            ++si;
        } else if (hasEscape && c == escape) {
            if (pi == pn) {
                break; // a trailing lone escape character is ignored
            }
            const QChar literal = p[pi++];
            if (si >= sn || s[si] != literal) {
                return false;
            }
            ++si;
        } else {
            if (si >= sn || s[si] != c) {
                return false;
            }
            ++si;
        }
    }
    return si == sn;
}

} // anonymous namespace

DbConnection::DbConnection(const Params& params, const QString& connectionName) {
    if (kLogger.infoEnabled()) {
        kLogger.info() << "Available drivers for database connections:"
                       << QSqlDatabase::drivers();
    }
    m_sqlDatabase = QSqlDatabase::addDatabase(params.type, connectionName);
    m_sqlDatabase.setHostName(params.hostName);
    m_sqlDatabase.setDatabaseName(params.filePath);
    m_sqlDatabase.setUserName(params.userName);
    m_sqlDatabase.setPassword(params.password);
}

DbConnection::DbConnection(const DbConnection& prototype, const QString& connectionName)
        : m_sqlDatabase(QSqlDatabase::cloneDatabase(prototype.m_sqlDatabase, connectionName)) {
}

DbConnection::~DbConnection() {
    close();
    const QString connectionName = name();
    m_sqlDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

bool DbConnection::open() {
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Opening database connection" << *this;
    }
    if (!m_sqlDatabase.open()) {
        kLogger.warning() << "Failed to open database connection" << *this
                          << m_sqlDatabase.lastError().text();
        return false;
    }
    if (!initialize()) {
        kLogger.warning() << "Failed to initialize database connection" << *this;
        m_sqlDatabase.close();
        return false;
    }
    return true;
}

bool DbConnection::initialize() {
    const QVariant handle = m_sqlDatabase.driver()->handle();
    if (!handle.isValid()) {
        kLogger.warning() << "Driver handle is invalid";
        return false;
    }
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        kLogger.warning() << "Unsupported database driver:" << handle.typeName();
        return false;
    }
    sqlite3* pSqlite = *static_cast<sqlite3* const*>(handle.data());
    if (!pSqlite) {
        kLogger.warning() << "SQLite3 handle is invalid";
        return false;
    }

    // Aligned: the comparison reads the texts as QChar arrays.
    bool success = true;
    int result = sqlite3_create_collation(pSqlite, kLexicographicalCollationFunc,
            SQLITE_UTF16_ALIGNED, &m_collator, sqliteStringCompareUTF16);
    if (result != SQLITE_OK) {
        kLogger.warning()
                << "Failed to install locale-aware lexicographical collation "
                   "function for SQLite3:"
                << result;
        success = false;
    }
    result = sqlite3_create_function(pSqlite, "like", 2, SQLITE_ANY,
            nullptr, sqliteLike, nullptr, nullptr);
    if (result != SQLITE_OK) {
        kLogger.warning() << "Failed to install custom 2-arg LIKE function for SQLite3:"
                          << result;
        success = false;
    }
    result = sqlite3_create_function(pSqlite, "like", 3, SQLITE_UTF8,
            nullptr, sqliteLike, nullptr, nullptr);
    if (result != SQLITE_OK) {
        kLogger.warning() << "Failed to install custom 3-arg LIKE function for SQLite3:"
                          << result;
        success = false;
    }
    // The rollback journal is removed at each commit: EXTRA syncs its
    // folder then, without which a power cut could bring the journal back
    // and roll the last commit back at the next open.
    result = sqlite3_exec(pSqlite, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        kLogger.warning() << "Failed to make commits durable:" << sqlite3_errmsg(pSqlite);
    }
    // In place of the driver's busy time-out: a wait for another
    // connection's lock asks a scan for a turn.
    DbWriteTurns::installBusyHandler(pSqlite);
    // Without them sorting and searching would silently differ.
    return success;
}

void DbConnection::close() {
    if (!m_sqlDatabase.isOpen()) {
        return;
    }
    if (m_sqlDatabase.rollback()) {
        kLogger.warning()
                << "Rolled back open transaction before closing database connection:"
                << *this;
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Closing database connection:" << *this;
    }
    m_sqlDatabase.close();
}

// static
QString DbConnection::collateLexicographically(const QString& orderByQueryFragment) {
    return orderByQueryFragment +
            QStringLiteral(" COLLATE %1").arg(QLatin1String(kLexicographicalCollationFunc));
}

// static
void DbConnection::makeLatinLow(QChar* pChars, int length) {
    for (int i = 0; i < length; ++i) {
        QChar c = pChars[i];
        // A letter with several accents decomposes one accent at a time
        // ("\u022c" is "\u00d5" and a macron): the fold must reach the base
        // letter, or folding twice would differ from folding once.
        while (c.decompositionTag() != QChar::NoDecomposition) {
            const QString decomposed = c.decomposition();
            if (decomposed.isEmpty() || decomposed.at(0).isSpace() || decomposed.at(0) == c) {
                break;
            }
            c = decomposed.at(0);
        }
        if (c.unicode() < 128) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
                c = QChar(c.unicode() + ('a' - 'A'));
            }
        } else if (c.category() == QChar::Letter_Uppercase) {
            c = c.toLower();
        }
        pChars[i] = c;
    }
}

// static
int DbConnection::likeCompareLatinLow(
        QString* pattern, QString* string, QChar escapeCharacter) {
    makeLatinLow(pattern->data(), pattern->length());
    makeLatinLow(string->data(), string->length());
    return likeMatch(pattern->constData(), pattern->length(),
                   string->constData(), string->length(), escapeCharacter)
            ? 1
            : 0;
}

QDebug operator<<(QDebug debug, const DbConnection& connection) {
    // Only the name: the parameters carry the password.
    return debug << connection.name();
}

} // namespace tarvo
