#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "library/tarvodb.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

// The whole schema, revisions 1 to 28, on a fresh in-memory database: the
// library fixture does this for every test.
void BM_LibrarySchemaCreation(benchmark::State& state) {
    QTemporaryDir dir;
    const UserSettingsPointer pConfig(new UserSettings(dir.filePath("bench.cfg")));
    for (auto _ : state) {
        state.PauseTiming();
        TarvoDb db(pConfig, true);
        DbConnectionPooler pooler(db.connectionPool());
        const QSqlDatabase database = DbConnectionPooled(db.connectionPool());
        state.ResumeTiming();
        benchmark::DoNotOptimize(TarvoDb::initDatabaseSchema(database));
    }
}
BENCHMARK(BM_LibrarySchemaCreation)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
