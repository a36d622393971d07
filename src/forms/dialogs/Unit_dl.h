#pragma once

#include "AccountDialog.h"
#include "CurrentInstance.h"

#include <QString>
#include <functional>

class PasswordEdit;
class QLabel;
class QLineEdit;
class TableView;

// The login: the gate in front of the main window. Created hidden while the main window is still
// hidden; FormCreate either lets the user in at once (the account has no password) or shows the
// dialog modelessly and waits for the password.
//
// Ending: letting the user in shows the main window and closes the dialog (accepted); "取消",
// Esc and a close by the window manager reject it, which ends the application. The dialog frees
// itself when it closes.
class TForm_dl : public AccountDialog {
    Q_OBJECT
public:
    // account: the account view (its first row); mainWindow: shown once the user is in.
    TForm_dl(TableView& account, QWidget* mainWindow);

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

    QWidget* m_mainWindow;
    std::function<bool(const QString&)> m_unlock;

    CurrentInstance<TForm_dl> m_current;
};

// The login dialog while it exists.
extern TForm_dl* Form_dl;
