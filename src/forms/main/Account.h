#pragma once

#include <QString>

class TableView;

// The single account: the first row of the account view, its user name and password digest. The
// login and the account dialogs check and change it through here.
class Account {
public:
    // The longest password, in GB18030 bytes, that the login accepts; new passwords are bounded
    // to it so that every password set can be typed at login.
    static constexpr int maxPasswordBytes = 20;

    explicit Account(TableView& view);

    QString userName() const;
    // True when the digest of password equals the stored one, compared exactly.
    bool accepts(const QString& password) const;
    // Writes the new name to the file. A write that fails leaves the row as the file holds it and
    // throws. (A new password's digest is written with the file's new key: PasswordLock.)
    void setUserName(const QString& name);

private:
    void write(const QString& field, const QString& value);

    TableView& m_view;
};
