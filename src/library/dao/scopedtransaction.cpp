#include "library/dao/scopedtransaction.h"

#include <QDebug>

ScopedTransaction::ScopedTransaction(const QSqlDatabase& database)
        : m_database(database),
          m_active(false) {
    if (!transaction()) {
        qDebug() << "ERROR: Could not start transaction on"
                 << m_database.connectionName();
    }
}

ScopedTransaction::~ScopedTransaction() {
    if (m_active) {
        rollback();
    }
}

bool ScopedTransaction::transaction() {
    if (m_active) {
        qDebug() << "WARNING: Transaction already active and received transaction() request on"
                 << m_database.connectionName();
        return false;
    }
    m_active = m_database.transaction();
    return m_active;
}

bool ScopedTransaction::commit() {
    if (!m_active) {
        qDebug() << "WARNING: commit() called on inactive transaction for"
                 << m_database.connectionName();
        return false;
    }
    const bool result = m_database.commit();
    qDebug() << "Committing transaction on" << m_database.connectionName()
             << "result:" << result;
    m_active = false;
    if (!result) {
        // A refused commit leaves SQLite's transaction open: end it so that
        // nothing of it survives and the connection is usable again.
        m_database.rollback();
    }
    return result;
}

bool ScopedTransaction::rollback() {
    if (!m_active) {
        qDebug() << "WARNING: rollback() called on inactive transaction for"
                 << m_database.connectionName();
        return false;
    }
    const bool result = m_database.rollback();
    qDebug() << "Rolling back transaction on" << m_database.connectionName()
             << "result:" << result;
    m_active = false;
    return result;
}
