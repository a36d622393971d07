#include "Account.h"

#include "Field.h"
#include "PasswordDigest.h"
#include "Schema.h"
#include "TableView.h"

Account::Account(TableView& view)
    : m_view(view)
{
}

QString Account::userName() const
{
    return m_view.fieldByName(Schema::accountUser).asString();
}

bool Account::accepts(const QString& password) const
{
    return passwordDigest(password) == m_view.fieldByName(Schema::accountDigest).asString();
}

void Account::setUserName(const QString& name)
{
    write(Schema::accountUser, name);
}

void Account::write(const QString& field, const QString& value)
{
    m_view.edit();
    try {
        m_view.fieldByName(field).setAsString(value);
        m_view.post();
    } catch (...) {
        // An unwritten change must not be read back as the account's state (a password the file
        // does not hold would be accepted).
        m_view.cancel();
        throw;
    }
}
