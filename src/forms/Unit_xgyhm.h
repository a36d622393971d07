#pragma once

#include "Account.h"

#include <QDialog>

class PasswordEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TableView;

// Changes the account's user name once the current password has been given. Shown modally by
// the main window's "用户"; frees itself when it closes.
class TForm_xgyhm : public QDialog {
    Q_OBJECT
public:
    TForm_xgyhm(TableView& account, QWidget* parent);
    ~TForm_xgyhm() override;

    void FormCreate();
    void Button_dlClick();
    void Button_qxClick();

    QLabel* Label1 = nullptr;
    QLineEdit* Edit_jyhm = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit_xyhm = nullptr;
    QLabel* Label3 = nullptr;
    PasswordEdit* Edit_jmm = nullptr;
    QPushButton* Button_dl = nullptr;
    QPushButton* Button_qx = nullptr;

private:
    void createControls();

    Account m_account;
};

// The change-user-name dialog while it is open.
extern TForm_xgyhm* Form_xgyhm;
