#pragma once

#include "AccountDialog.h"
#include "CurrentInstance.h"
#include "PasswordTries.h"

#include <QString>
#include <functional>

class PasswordEdit;
class QLabel;
class QLineEdit;
class QTimer;
class TableView;

// The login: the gate in front of the main window. Created hidden while the main window is still
// hidden; FormCreate either lets the user in at once (the account has no password) or shows the
// dialog modelessly and waits for the password.
//
// Ending: letting the user in shows the main window and closes the dialog (accepted); "取消",
// Esc and a close by the window manager reject it, which ends the application. The dialog frees
// itself when it closes.
//
// After the third wrong password in a row each further try waits (PasswordTries, shared with the
// command line and kept across starts): meanwhile "登录" is disabled and counts the seconds down,
// so neither a click nor Enter tries a password.
class TForm_dl : public AccountDialog {
    Q_OBJECT
public:
    // account: the account view (its first row); mainWindow: shown once the user is in;
    // dataPath: the data file, whose wrong passwords are counted.
    TForm_dl(TableView& account, QWidget* mainWindow, const QString& dataPath);

    // The data file is locked with a password: the login shows no user name (it is inside the
    // locked file) and lets the user in when unlock accepts the typed text as the file's key.
    void unlockWith(std::function<bool(const QString& password)> unlock);

    void FormCreate();
    void Button_dlClick() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit_yhm = nullptr;
    QLabel* Label3 = nullptr;
    PasswordEdit* Edit_mm = nullptr;

    // Consecutive wrong passwords since the last help box.
    int failCount = 0;

private:
    void createControls();
    void letIn();
    // Shows the wait before the next try, if any, on "登录", and ends it when the time is up.
    void showWait();

    QWidget* m_mainWindow;
    std::function<bool(const QString&)> m_unlock;
    PasswordTries m_tries;
    QTimer* m_waitTimer;
    QString m_buttonText;

    CurrentInstance<TForm_dl> m_current;
};

// The login dialog while it exists.
extern TForm_dl* Form_dl;
