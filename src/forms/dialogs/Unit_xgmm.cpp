#include "Unit_xgmm.h"

#include "Accessible.h"
#include "BackupCommands.h"
#include "Fonts.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "PasswordLock.h"
#include "Placement.h"

#include <QLabel>
#include <QPushButton>

TForm_xgmm* Form_xgmm = nullptr;

TForm_xgmm::TForm_xgmm(MemoWindow& window)
    : AccountDialog(window.session().account(), &window.widget(), "Form_xgmm", QStringLiteral("修改密码"),
                    Fonts::sans(11))
    , m_window(window)
    , m_current(Form_xgmm, this)
{
    createControls();
    finish(244, 134);
}

void TForm_xgmm::createControls()
{
    const auto edit = [&](const char* name, int top) {
        auto* e = new PasswordEdit(this);
        e->setFont(Fonts::song(12));
        return placeControl(e, name, 80, top, 153, 20);
    };
    Label3 = songLabel("Label3", QStringLiteral("旧密码:"), 11, 13);
    Edit_jmm = edit("Edit_jmm", 9);
    Label2 = songLabel("Label2", QStringLiteral("新密码:"), 11, 36);
    Edit_xmm = edit("Edit_xmm", 32);
    Label4 = songLabel("Label4", QStringLiteral("确认新密码:"), 11, 58);
    Edit_qrxmm = edit("Edit_qrxmm", 55);
    // A new password must be one the login can take.
    Edit_xmm->setMaxBytes(Account::maxPasswordBytes);
    // Limited like the first entry because the two are compared in full; 20 GB18030 bytes hold 20
    // ASCII characters or 10 common two-byte Chinese ones.
    Edit_qrxmm->setMaxBytes(Account::maxPasswordBytes);
    placeButtons(QStringLiteral("确定"), 80, 146, 81);
    describe(Edit_jmm, QStringLiteral("旧密码"), QStringLiteral("现在的密码"));
    describe(Edit_xmm, QStringLiteral("新密码"), QStringLiteral("要改成的密码"));
    describe(Edit_qrxmm, QStringLiteral("确认新密码"), QStringLiteral("再输入一次新密码"));
    describe(Button_dl, QStringLiteral("确定"), QStringLiteral("修改密码"));
    describe(Button_qx, QStringLiteral("取消"), QStringLiteral("不修改，关闭窗口"));
    // The new password becomes the data file's key: said before it is set.
    Label_jg = songLabel("Label_jg", QStringLiteral("密码加密数据文件，忘记后无法恢复！"), 11, 112);
    describe(Label_jg, QStringLiteral("提示"), QStringLiteral("密码加密数据文件，忘记后无法恢复"));
    setTabOrder(Edit_jmm, Edit_xmm);
    setTabOrder(Edit_xmm, Edit_qrxmm);
    setTabOrder(Edit_qrxmm, Button_dl);
    setTabOrder(Button_dl, Button_qx);
    Edit_jmm->setFocus();
}

void TForm_xgmm::Button_dlClick()
{
    MessagePresenter& boxes = MessagePresenter::instance();
    if (!passwordAccepted(Edit_jmm))
        return;
    if (Edit_xmm->text() != Edit_qrxmm->text()) {
        boxes.information(QStringLiteral("您两次输入的新密码不匹配,请重新输入!"));
        Edit_xmm->wipe();
        Edit_qrxmm->wipe();
        Edit_xmm->setFocus();
        return;
    }
    {
        // Gone before the entries are wiped, so that no copy keeps the typed text.
        const QString newPassword = Edit_xmm->text();
        const FileKey oldKey = m_window.session().key();
        try {
            PasswordLock::change(m_window, newPassword);
        } catch (...) {
            // Only the folder's flush failed when the file has the new key: its backups follow it.
            if (m_window.session().key() == FileKey::forPassword(newPassword))
                m_window.backups().protectBackups(oldKey, newPassword);
            throw;
        }
        // The backups are locked with the file, or offered for deletion where they cannot be.
        m_window.backups().protectBackups(oldKey, newPassword);
    }
    Edit_jmm->wipe();
    Edit_xmm->wipe();
    Edit_qrxmm->wipe();
    boxes.information(QStringLiteral("修改密码成功!"));
    accept();
}
