#include "Account.h"

#include "Field.h"
#include "TableView.h"
#include "Unit_dl.h"

namespace {
const QString userField = QStringLiteral("用户");
const QString digestField = QStringLiteral("密码");
} // namespace

Account::Account(TableView& view)
    : m_view(view)
{
}

QString Account::userName() const
{
    return m_view.fieldByName(userField).asString();
}

bool Account::accepts(const QString& password) const
{
    return passwordDigest(password) == m_view.fieldByName(digestField).asString();
}

void Account::setUserName(const QString& name)
{
    write(userField, name);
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
