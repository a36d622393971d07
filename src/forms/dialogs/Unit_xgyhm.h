#pragma once

#include "AccountDialog.h"
#include "CurrentInstance.h"

class PasswordEdit;
class QLabel;
class QLineEdit;
class TableView;

// Changes the account's user name once the current password has been given. Shown modally by
// the main window's "用户"; frees itself when it closes.
class TForm_xgyhm : public AccountDialog {
    Q_OBJECT
public:
    TForm_xgyhm(TableView& account, QWidget* parent);

    void FormCreate();
    void Button_dlClick() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit_jyhm = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit_xyhm = nullptr;
    QLabel* Label3 = nullptr;
    PasswordEdit* Edit_jmm = nullptr;

private:
    void createControls();

    CurrentInstance<TForm_xgyhm> m_current;
};

// The change-user-name dialog while it is open.
extern TForm_xgyhm* Form_xgyhm;
