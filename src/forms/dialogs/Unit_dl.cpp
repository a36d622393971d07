#include "Unit_dl.h"

#include "Accessible.h"
#include "ContactInfo.h"
#include "Fonts.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "Placement.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

TForm_dl* Form_dl = nullptr;

namespace {

QString helpText()
{
    return QStringLiteral("如果重试仍无法进入系统,请联系作者!\n电子邮件:%1  主页:%2")
        .arg(ContactInfo::email(), ContactInfo::homeHost());
}

} // namespace

TForm_dl::TForm_dl(TableView& account, QWidget* mainWindow)
    : AccountDialog(account, nullptr, "Form_dl", QStringLiteral("登录"), Fonts::song(12))
    , m_mainWindow(mainWindow)
    , m_current(Form_dl, this)
{
    createControls();
    finish(228, 93);
    // "取消", Esc and the window manager's close all reject the dialog: the program ends, and the
    // main window, never shown, saves nothing.
    connect(this, &QDialog::rejected, qApp, &QCoreApplication::quit);
}

void TForm_dl::createControls()
{
    Label1 = placeControl(new QLabel(QStringLiteral("用户名:"), this), "Label1", 19, 11);
    Edit_yhm = placeControl(new QLineEdit(this), "Edit_yhm", 63, 9, 146, 20);
    Edit_yhm->setReadOnly(true);
    Label3 = placeControl(new QLabel(QStringLiteral("密码:"), this), "Label3", 19, 34);
    Edit_mm = placeControl(new PasswordEdit(this), "Edit_mm", 63, 32, 146, 20);
    Edit_mm->setMaxBytes(Account::maxPasswordBytes);
    placeButtons(QStringLiteral("登录"), 63, 128, 58);
    centreLabelOn(Label1, Edit_yhm);
    centreLabelOn(Label3, Edit_mm);
    Label1->setBuddy(Edit_yhm);
    Label3->setBuddy(Edit_mm);
    describe(Edit_yhm, QStringLiteral("用户名"), QStringLiteral("本程序账户的用户名"));
    describe(Edit_mm, QStringLiteral("密码"), QStringLiteral("输入密码后按回车或点击“登录”"));
    describe(Button_dl, QStringLiteral("登录"), QStringLiteral("用输入的密码登录"));
    describe(Button_qx, QStringLiteral("取消"), QStringLiteral("不登录，退出程序"));
    setTabOrder(Edit_mm, Button_dl);
    setTabOrder(Button_dl, Button_qx);
    setTabOrder(Button_qx, Edit_yhm);
    Edit_mm->setFocus();
}

void TForm_dl::unlockWith(std::function<bool(const QString&)> unlock)
{
    m_unlock = std::move(unlock);
}

void TForm_dl::FormCreate()
{
    if (m_unlock) {
        show();
        return;
    }
    Edit_yhm->setText(m_account.userName());
    if (m_account.accepts(Edit_mm->text()))
        letIn();
    else
        show();
}

void TForm_dl::Button_dlClick()
{
    if (m_unlock ? m_unlock(Edit_mm->text()) : m_account.accepts(Edit_mm->text())) {
        letIn();
        return;
    }
    // The unlock ended the login itself: the user chose to quit over a damaged file.
    if (!isVisible())
        return;
    refusePassword(Edit_mm);
    if (++failCount > 3) {
        MessagePresenter::instance().information(helpText());
        failCount = 0;
    }
}

void TForm_dl::letIn()
{
    Edit_mm->wipe();
    m_mainWindow->show();
    accept();
}
