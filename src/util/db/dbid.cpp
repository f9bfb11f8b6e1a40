/*
 * Converts a variant to a row id; failed conversions and negatives such as -5 give -1.
 */
#include "util/db/dbid.h"

#include <QtGlobal>

DbId::value_type DbId::valueOf(QVariant variant) {
    bool ok = false;
    const int value = variant.toInt(&ok);
    if (ok && isValidValue(value)) {
        return value;
    }
    qWarning() << "Invalid database identifier value:" << variant;
    return kInvalidValue;
}
