/*
 * Prepares a statement in the constructor and keeps the outcome in a flag, then runs it through
 * execPrepared() and reads columns of the current row. Failures are logged and shown by return
 * values or lastError(). Timings are taken while trace output is on.
 */
#include "util/db/fwdsqlquery.h"

#include <QSqlError>
#include <QSqlRecord>

#include "util/logger.h"
#include "util/performancetimer.h"

namespace {

const tarvo::Logger kLogger("FwdSqlQuery");

// Timing is measured only when trace lines can be written, so normal runs
// pay nothing for it.
bool measureTime() {
    return tarvo::Logger::traceEnabled();
}

} // anonymous namespace

FwdSqlQuery::FwdSqlQuery(const QSqlDatabase& database, const QString& statement)
        : QSqlQuery(database),
          m_prepared(false) {
    if (statement.isEmpty()) {
        return; // an empty query, as held by an empty select result
    }
    m_prepared = prepareStatement(statement);
    if (!m_prepared) {
        kLogger.critical() << "Failed to prepare" << statement << ":" << lastError();
    }
}

bool FwdSqlQuery::prepareStatement(const QString& statement) {
    // The mode has to be set before the query runs; the driver then need not cache rows already
    // passed.
    setForwardOnly(true);
    const bool timed = measureTime();
    PerformanceTimer timer;
    if (timed) {
        timer.start();
    }
    const bool prepared = prepare(statement);
    if (prepared && timed) {
        kLogger.trace() << "Preparing" << statement << "took"
                        << timer.elapsed().toIntegerMicros() << "us";
    }
    return prepared;
}

bool FwdSqlQuery::hasError() const {
    return lastError().isValid();
}

bool FwdSqlQuery::execPrepared() {
    // Read once, so that a trace level changed during the call cannot lead to reading a timer that
    // was not started.
    const bool timed = measureTime();
    PerformanceTimer timer;
    if (timed) {
        timer.start();
    }
    if (exec()) {
        if (timed) {
            kLogger.trace() << "Executing" << executedQuery() << "took"
                            << timer.elapsed().toIntegerMicros() << "us";
        }
        return true;
    }
    kLogger.warning() << "Failed to execute" << lastQuery() << ":" << lastError();
    return false;
}

int FwdSqlQuery::fieldIndex(const QString& fieldName) const {
    // The record is fetched again on each call, so a loop over many rows should look the index up
    // beforehand.
    const int index = record().indexOf(fieldName);
    if (index < 0) {
        kLogger.critical() << "Field named" << fieldName
                           << "not found in result from" << lastQuery();
    }
    return index;
}

bool FwdSqlQuery::fieldValueBoolean(int fieldIndex) const {
    return toBoolean(fieldValue(fieldIndex));
}

// static
bool FwdSqlQuery::toBoolean(const QVariant& value) {
    bool ok = false;
    // A failed conversion leaves 0, so the text "abc" or a null string is logged and reads as
    // false; 2 is logged too but reads as true.
    const int intValue = value.toInt(&ok);
    if (!ok) {
        kLogger.critical() << "Invalid boolean value in database:" << value;
    } else if (intValue != 0 && intValue != 1) {
        kLogger.critical() << "Invalid boolean value in database:" << intValue;
    }
    return intValue != 0;
}
