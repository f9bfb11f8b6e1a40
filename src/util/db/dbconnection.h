#pragma once

#include <QChar>
#include <QCollator>
#include <QSqlDatabase>
#include <QString>

class QDebug;

namespace tarvo {

// One Qt database connection with the system's collation and LIKE installed
// on its raw SQLite handle. A connection may only be used by the thread that
// opened it.
class DbConnection final {
  public:
    // The password is kept for the driver only and is never logged.
    struct Params {
        QString type;
        QString hostName;
        QString filePath;
        QString userName;
        QString password;
    };

    DbConnection(const Params& params, const QString& connectionName);
    // A clone of the prototype's Qt connection (same driver and parameters)
    // under a new name.
    DbConnection(const DbConnection& prototype, const QString& connectionName);
    ~DbConnection();

    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    bool open();
    void close();

    bool isOpen() const {
        return m_sqlDatabase.isOpen();
    }

    QString name() const {
        return m_sqlDatabase.connectionName();
    }

    operator QSqlDatabase() const {
        return m_sqlDatabase;
    }

    // The ORDER BY term followed by the COLLATE clause of the system's
    // locale-aware collation.
    static QString collateLexicographically(const QString& orderByQueryFragment);

    // SQL LIKE of the folded (makeLatinLow) pattern against the folded
    // string; folds both in place. "%" matches any run, "_" one character,
    // the escape character (none when null) makes the next one literal.
    // Returns 1 on a match, else 0.
    static int likeCompareLatinLow(
            QString* pattern, QString* string, QChar escapeCharacter);

    // Folds UTF-16 text in place: an accented letter becomes its base
    // letter, an upper-case letter its lower-case form. The length never
    // changes.
    static void makeLatinLow(QChar* pChars, int length);

    friend QDebug operator<<(QDebug debug, const DbConnection& connection);

    // Installs the collation and LIKE on the open connection (again); false
    // when any of them could not be installed.
    bool initialize();

  private:

    QSqlDatabase m_sqlDatabase;
    QCollator m_collator; // context of the collation, used by this thread only
};

} // namespace tarvo
