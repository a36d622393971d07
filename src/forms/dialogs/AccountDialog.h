#pragma once

#include "Account.h"

#include <QDialog>

class PasswordEdit;
class QFont;
class QLabel;
class QPushButton;
class TableView;

// What the login and the two account dialogs share: a fixed-size dialog with a caption bar and no
// close box that frees itself when it closes, an OK button (Button_dl, the default) beside "取消"
// (Button_qx, which rejects), and the check of the account's current password.
class AccountDialog : public QDialog {
    Q_OBJECT
public:
    virtual void Button_dlClick() = 0;
    void Button_qxClick();

    QPushButton* Button_dl = nullptr;
    QPushButton* Button_qx = nullptr;

protected:
    // name: the object name; caption: the window title; font: the dialog's own font.
    AccountDialog(TableView& account, QWidget* parent, const char* name, const QString& caption,
                  const QFont& font);

    // A label at its natural size in the 12-pixel 宋体 of the account dialogs' controls.
    QLabel* songLabel(const char* name, const QString& text, int left, int top);
    // Places the OK button, captioned okText, and "取消", both 60 × 25 on one row.
    void placeButtons(const QString& okText, int okLeft, int cancelLeft, int top);
    // Gives the dialog its fixed client size, centred on the desktop, and wires the two buttons to
    // their handlers. Called once the controls exist.
    void finish(int width, int height);

    // True when password is the account's; otherwise says so and empties password for a new try.
    bool passwordAccepted(PasswordEdit* password);
    // Says the password was wrong, empties its entry and puts the caret there.
    static void refusePassword(PasswordEdit* password);

    Account m_account;
};
