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
#include <QTimer>
#include <algorithm>

TForm_dl* Form_dl = nullptr;

namespace {

QString helpText()
{
    return QStringLiteral("如果重试仍无法进入系统,请联系作者!\n电子邮件:%1  主页:%2")
        .arg(ContactInfo::email(), ContactInfo::homeHost());
}

} // namespace

TForm_dl::TForm_dl(TableView& account, QWidget* mainWindow, const QString& dataPath)
    : AccountDialog(account, nullptr, "Form_dl", QStringLiteral("登录"), Fonts::song(12))
    , m_mainWindow(mainWindow)
    , m_tries(dataPath)
    , m_waitTimer(new QTimer(this))
    , m_current(Form_dl, this)
{
    createControls();
    finish(228, 93);
    m_buttonText = Button_dl->text();
    // The countdown is read from the clock a few times a second, so it never lags a whole second.
    m_waitTimer->setInterval(100);
    connect(m_waitTimer, &QTimer::timeout, this, &TForm_dl::showWait);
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
    // Wrong passwords of an earlier start (or of the command line) may still make the user wait.
    showWait();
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
    // The try counts as wrong until the password is found right; none is made while a wait runs.
    if (m_tries.begin() > 0) {
        showWait();
        return;
    }
    if (m_unlock ? m_unlock(Edit_mm->text()) : m_account.accepts(Edit_mm->text())) {
        m_tries.succeeded();
        letIn();
        return;
    }
    // The unlock ended the login itself: the password opened the file (or its newest backup), and
    // the user chose to quit over the damage found.
    if (!isVisible()) {
        m_tries.succeeded();
        return;
    }
    m_tries.failed();
    refusePassword(Edit_mm);
    if (++failCount > 3) {
        MessagePresenter::instance().information(helpText());
        failCount = 0;
    }
    showWait();
}

void TForm_dl::showWait()
{
    const qint64 left = m_tries.wait();
    if (left <= 0) {
        m_waitTimer->stop();
        Button_dl->setEnabled(true);
        Button_dl->setText(m_buttonText);
        Button_dl->setToolTip(QString());
        return;
    }
    const qint64 seconds = (left + 999) / 1000;
    Button_dl->setEnabled(false);
    Button_dl->setText(QStringLiteral("等 %1 秒").arg(seconds));
    Button_dl->setToolTip(
        QStringLiteral("密码已连续输错 %1 次，请等 %2 秒后再试").arg(m_tries.failures()).arg(seconds));
    m_waitTimer->start();
}

void TForm_dl::letIn()
{
    Edit_mm->wipe();
    // The main window comes up before the dialog goes: by Qt's default an application ends when
    // its last window closes. accept() emits no rejected signal, so the quit connected in the
    // constructor does not run.
    m_mainWindow->show();
    accept();
}
