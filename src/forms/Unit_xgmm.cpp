/*
 * Changes the account's password from a small fixed-size dialog. The constructor builds the
 * controls, sizes the window and connects both buttons through guard(). The confirm handler checks
 * the old password, then that both entries of the new one agree, and only then writes through
 * m_account. A failed check returns with the dialog still open, and cancelling stores nothing.
 */
#include "Unit_xgmm.h"

#include "Accessible.h"
#include "Fonts.h"
#include "Guarded.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "Placement.h"

#include <QLabel>
#include <QPushButton>

TForm_xgmm* Form_xgmm = nullptr;

TForm_xgmm::TForm_xgmm(TableView& account, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_account(account)
{
    Form_xgmm = this;
    setObjectName(QStringLiteral("Form_xgmm"));
    // The dialog frees itself on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改密码"));
    setFont(Fonts::sans(11));
    // Comes before the connects below, which need both buttons to exist.
    createControls();
    fixDialogGeometry(this, 244, 114);
    connect(Button_dl, &QPushButton::clicked, this, guard(this, &TForm_xgmm::Button_dlClick));
    connect(Button_qx, &QPushButton::clicked, this, guard(this, &TForm_xgmm::Button_qxClick));
}

TForm_xgmm::~TForm_xgmm()
{
    // Cleared only while it still points here, so that destroying an older dialog does not wipe
    // the pointer to a newer one.
    if (Form_xgmm == this)
        Form_xgmm = nullptr;
}

void TForm_xgmm::createControls()
{
    const QFont song12 = Fonts::song(12);
    const auto label = [&](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        // The font is set before placeControl, which sizes a label to its text in the current
        // font.
        l->setFont(song12);
        return placeControl(l, name, left, top);
    };
    const auto edit = [&](const char* name, int top) {
        auto* e = new PasswordEdit(this);
        e->setFont(song12);
        return placeControl(e, name, 80, top, 153, 20);
    };
    Label3 = label("Label3", QStringLiteral("旧密码:"), 11, 13);
    Edit_jmm = edit("Edit_jmm", 9);
    Label2 = label("Label2", QStringLiteral("新密码:"), 11, 36);
    Edit_xmm = edit("Edit_xmm", 32);
    Label4 = label("Label4", QStringLiteral("确认新密码:"), 11, 58);
    Edit_qrxmm = edit("Edit_qrxmm", 55);
    // A new password must be one the login can take.
    Edit_xmm->setMaxBytes(Account::maxPasswordBytes);
    Edit_qrxmm->setMaxBytes(Account::maxPasswordBytes);
    Button_dl = placeControl(new QPushButton(QStringLiteral("确定"), this), "Button_dl", 80, 81, 60, 25);
    Button_dl->setDefault(true);
    Button_qx = placeControl(new QPushButton(QStringLiteral("取消"), this), "Button_qx", 146, 81, 60, 25);
    describe(Edit_jmm, QStringLiteral("旧密码"), QStringLiteral("现在的密码"));
    describe(Edit_xmm, QStringLiteral("新密码"), QStringLiteral("要改成的密码"));
    describe(Edit_qrxmm, QStringLiteral("确认新密码"), QStringLiteral("再输入一次新密码"));
    describe(Button_dl, QStringLiteral("确定"), QStringLiteral("修改密码"));
    describe(Button_qx, QStringLiteral("取消"), QStringLiteral("不修改，关闭窗口"));
    setTabOrder(Edit_jmm, Edit_xmm);
    setTabOrder(Edit_xmm, Edit_qrxmm);
    setTabOrder(Edit_qrxmm, Button_dl);
    setTabOrder(Button_dl, Button_qx);
    Edit_jmm->setFocus();
}

void TForm_xgmm::Button_dlClick()
{
    MessagePresenter& boxes = MessagePresenter::instance();
    // A wrong old password clears only its own field; the new pair stays as typed.
    if (!m_account.accepts(Edit_jmm->text())) {
        boxes.information(QStringLiteral("密码错误,请重新输入!"));
        Edit_jmm->clear();
        Edit_jmm->setFocus();
        return;
    }
    // The comparison is exact, so "abc" and "Abc" differ. Both entries are cleared because either
    // may hold the slip, while the old password stays.
    if (Edit_xmm->text() != Edit_qrxmm->text()) {
        boxes.information(QStringLiteral("您两次输入的新密码不匹配,请重新输入!"));
        Edit_xmm->clear();
        Edit_qrxmm->clear();
        Edit_xmm->setFocus();
        return;
    }
    // If this throws, the steps below are skipped: no success box appears and the dialog is not
    // accepted.
    m_account.setPassword(Edit_xmm->text());
    Edit_jmm->wipe();
    Edit_xmm->wipe();
    Edit_qrxmm->wipe();
    boxes.information(QStringLiteral("修改密码成功!"));
    accept();
}

void TForm_xgmm::Button_qxClick()
{
    reject();
}
