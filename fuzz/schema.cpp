// The schema file: its revisions applied to an empty in-memory library
// database, up to the version the program requires, as at library start.
#include <QSqlDatabase>

#include "fuzzsupport.h"
#include "library/tarvodb.h"

namespace {

const QString kConnectionName = QStringLiteral("fuzz-schema");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initialize();
    const fuzz::TemporaryInputFile input(data, size, QStringLiteral("xml"));
    if (input.filePath().isEmpty()) {
        return 0;
    }
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
        database.setDatabaseName(QStringLiteral(":memory:"));
        if (database.open()) {
            TarvoDb::initDatabaseSchema(database, input.filePath(), TarvoDb::kRequiredSchemaVersion);
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(kConnectionName);
    return 0;
}
