#pragma once

#include "AccountDialog.h"
#include "CurrentInstance.h"

class PasswordEdit;
class QLabel;
class MemoWindow;

// Changes the account's password once the current one has been given and the new one typed twice
// alike; the window's data file is re-keyed with it (the built-in key again for the empty password). Shown
// modally by the main window's "密码"; frees itself when it closes.
class TForm_xgmm : public AccountDialog {
    Q_OBJECT
public:
    explicit TForm_xgmm(MemoWindow& window);

    void Button_dlClick() override;

    QLabel* Label3 = nullptr;
    PasswordEdit* Edit_jmm = nullptr;
    QLabel* Label2 = nullptr;
    PasswordEdit* Edit_xmm = nullptr;
    QLabel* Label4 = nullptr;
    PasswordEdit* Edit_qrxmm = nullptr;
    // The warning that a forgotten password cannot be recovered.
    QLabel* Label_jg = nullptr;

private:
    void createControls();

    MemoWindow& m_window;
    CurrentInstance<TForm_xgmm> m_current;
};

// The change-password dialog while it is open.
extern TForm_xgmm* Form_xgmm;
