/*
 * Lets the user rename the account after confirming the current password. The constructor builds
 * the controls and then loads the present name into a read-only field. Confirming checks the
 * password first, writes the new name through m_account, and closes the dialog only after that
 * write has returned.
 */
#include "Unit_xgyhm.h"

#include "Accessible.h"
#include "Fonts.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "Placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm_xgyhm* Form_xgyhm = nullptr;

TForm_xgyhm::TForm_xgyhm(TableView& account, QWidget* parent)
    : AccountDialog(account, parent, "Form_xgyhm", QStringLiteral("修改用户名"), Fonts::sans(11))
    , m_current(Form_xgyhm, this)
{
    createControls();
    finish(234, 114);
    // Comes after createControls, because it writes into Edit_jyhm, which is null until then.
    FormCreate();
}

void TForm_xgyhm::createControls()
{
    // Templated on the control type, so one helper serves both QLineEdit and PasswordEdit and its
    // result fits the typed member without a cast.
    const auto edit = [&]<typename E>(E* e, const char* name, int top) {
        e->setFont(Fonts::song(12));
        return placeControl(e, name, 68, top, 153, 20);
    };
    Label1 = songLabel("Label1", QStringLiteral("旧用户名:"), 11, 12);
    Edit_jyhm = edit(new QLineEdit(this), "Edit_jyhm", 9);
    Edit_jyhm->setReadOnly(true);
    Edit_jyhm->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    Label5 = songLabel("Label5", QStringLiteral("新用户名:"), 11, 35);
    Edit_xyhm = edit(new QLineEdit(this), "Edit_xyhm", 32);
    Label3 = songLabel("Label3", QStringLiteral("您的密码:"), 11, 59);
    Edit_jmm = edit(new PasswordEdit(this), "Edit_jmm", 55);
    placeButtons(QStringLiteral("确定"), 68, 134, 81);
    describe(Edit_jyhm, QStringLiteral("旧用户名"), QStringLiteral("现在的用户名"));
    describe(Edit_xyhm, QStringLiteral("新用户名"), QStringLiteral("要改成的用户名"));
    describe(Edit_jmm, QStringLiteral("您的密码"), QStringLiteral("输入现在的密码以确认修改"));
    describe(Button_dl, QStringLiteral("确定"), QStringLiteral("修改用户名"));
    describe(Button_qx, QStringLiteral("取消"), QStringLiteral("不修改，关闭窗口"));
    setTabOrder(Edit_xyhm, Edit_jmm);
    setTabOrder(Edit_jmm, Button_dl);
    setTabOrder(Button_dl, Button_qx);
    Edit_xyhm->setFocus();
}

void TForm_xgyhm::FormCreate()
{
    Edit_jyhm->setText(m_account.userName());
}

void TForm_xgyhm::Button_dlClick()
{
    if (!passwordAccepted(Edit_jmm))
        return;
    // The name exactly as typed; an empty one is accepted.
    m_account.setUserName(Edit_xyhm->text());
    // Reached only when setUserName returned normally; an exception there skips the wipe, the
    // message and accept.
    Edit_jmm->wipe();
    MessagePresenter::instance().information(QStringLiteral("修改用户名成功!"));
    accept();
}
