/*
 * Owns the open database and knows the views that read it: closing shuts the views before the
 * database goes, and destruction also makes them forget the connection.
 */
#include "Connection.h"

#include "DataError.h"
#include "Database.h"
#include "TableView.h"

#include <algorithm>

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    for (TableView* view : m_views)
        view->forgetConnection();
}

void Connection::open(const QString& path, const FileKey& key)
{
    close();
    // When this throws, the connection stays closed and m_path and m_key keep their earlier
    // values.
    m_db = std::make_unique<Database>(path, key);
    m_path = path;
    m_key = key;
}

void Connection::close()
{
    for (TableView* view : m_views)
        view->close();
    m_db.reset();
}

Database& Connection::database() const
{
    if (!m_db)
        throw DataError(QStringLiteral("Connection is closed"));
    return *m_db;
}

void Connection::attach(TableView* view)
{
    m_views.push_back(view);
}

void Connection::detach(TableView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}
