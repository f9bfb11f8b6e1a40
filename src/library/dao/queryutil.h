#pragma once

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

// The failed-query warning of the library storage: source position,
// "FAILED QUERY [", the executed statement, "]" and the driver's error. The
// caller streams its own message after it; bound values are never logged
// here, so a secret bound to a query never reaches the log.
#define LOG_FAILED_QUERY(query)                                   \
    qWarning() << __FILE__ << __LINE__ << "FAILED QUERY ["        \
               << (query).lastQuery() << "]" << (query).lastError()
