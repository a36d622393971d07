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
    // The key is derived once here, for this and every further connection to the file (a
    // view's second reader, its background readers); a key already derived for the file's salt
    // (the file opened again, or a copy of it put in its place) is used as it is.
    FileKey derived = key;
    const QByteArray salt = Database::saltOf(path);
    if (!salt.isEmpty() && !derived.isDerivedFor(salt))
        derived.deriveFor(salt);
    try {
        m_db = std::make_unique<Database>(path, derived);
    } catch (const DataError& e) {
        // Refused with the derived key: SQLCipher derives it from the passphrase itself, so that
        // a file this derivation does not fit still opens.
        if (!derived.isDerivedFor(salt) || !FileKey::isWrongKey(e))
            throw;
        derived.forgetDerived();
        m_db = std::make_unique<Database>(path, derived);
    }
    m_path = path;
    m_key = derived;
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
