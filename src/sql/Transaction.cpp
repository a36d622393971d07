#include "Transaction.h"

#include "Database.h"

#include <sqlcipher/sqlite3.h>

Transaction::Transaction(Database& db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a busy file fails before any change is made.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}
