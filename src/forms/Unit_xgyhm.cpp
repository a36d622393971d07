/*
 * Renames the account from a fixed-size dialog that shows the present name read-only beside a
 * field for the new one. The constructor builds the controls, connects the buttons and then loads
 * the present name. Confirming checks the password before the new name is written through
 * m_account; a wrong password returns with the dialog still open, and cancelling writes nothing.
 */
#include "Unit_xgyhm.h"

#include "Accessible.h"
#include "Fonts.h"
#include "Guarded.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "Placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm_xgyhm* Form_xgyhm = nullptr;

TForm_xgyhm::TForm_xgyhm(TableView& account, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_account(account)
{
    Form_xgyhm = this;
    setObjectName(QStringLiteral("Form_xgyhm"));
    // Closing deletes the dialog, so it must live on the heap and not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("修改用户名"));
    setFont(Fonts::sans(11));
    createControls();
    fixDialogGeometry(this, 234, 114);
    connect(Button_dl, &QPushButton::clicked, this, guard(this, &TForm_xgyhm::Button_dlClick));
    connect(Button_qx, &QPushButton::clicked, this, guard(this, &TForm_xgyhm::Button_qxClick));
    // Runs last because it writes into Edit_jyhm, which is null until createControls() has run.
    FormCreate();
}

TForm_xgyhm::~TForm_xgyhm()
{
    // A newer dialog may have taken the pointer over; it is reset only if it is still this one.
    if (Form_xgyhm == this)
        Form_xgyhm = nullptr;
}

void TForm_xgyhm::createControls()
{
    const QFont song12 = Fonts::song(12);
    const auto label = [&](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setFont(song12);
        return placeControl(l, name, left, top);
    };
    // A template so that the pointer keeps its own type: the result goes into a QLineEdit* or a
    // PasswordEdit* member without a cast.
    const auto edit = [&]<typename E>(E* e, const char* name, int top) {
        e->setFont(song12);
        return placeControl(e, name, 68, top, 153, 20);
    };
    Label1 = label("Label1", QStringLiteral("旧用户名:"), 11, 12);
    Edit_jyhm = edit(new QLineEdit(this), "Edit_jyhm", 9);
    Edit_jyhm->setReadOnly(true);
    Edit_jyhm->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    Label5 = label("Label5", QStringLiteral("新用户名:"), 11, 35);
    Edit_xyhm = edit(new QLineEdit(this), "Edit_xyhm", 32);
    Label3 = label("Label3", QStringLiteral("您的密码:"), 11, 59);
    Edit_jmm = edit(new PasswordEdit(this), "Edit_jmm", 55);
    Button_dl = placeControl(new QPushButton(QStringLiteral("确定"), this), "Button_dl", 68, 81, 60, 25);
    Button_dl->setDefault(true);
    Button_qx = placeControl(new QPushButton(QStringLiteral("取消"), this), "Button_qx", 134, 81, 60, 25);
    describe(Edit_jyhm, QStringLiteral("旧用户名"), QStringLiteral("现在的用户名"));
    describe(Edit_xyhm, QStringLiteral("新用户名"), QStringLiteral("要改成的用户名"));
    describe(Edit_jmm, QStringLiteral("您的密码"), QStringLiteral("输入现在的密码以确认修改"));
    describe(Button_dl, QStringLiteral("确定"), QStringLiteral("修改用户名"));
    describe(Button_qx, QStringLiteral("取消"), QStringLiteral("不修改，关闭窗口"));
    // The chain starts at the new name; the old one is left out, as it cannot be edited.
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
    MessagePresenter& boxes = MessagePresenter::instance();
    // Checked before the name is written. Only the password is cleared on a mismatch, so the new
    // name need not be typed again.
    if (!m_account.accepts(Edit_jmm->text())) {
        boxes.information(QStringLiteral("密码错误,请重新输入!"));
        Edit_jmm->clear();
        Edit_jmm->setFocus();
        return;
    }
    // The name exactly as typed; an empty one is accepted.
    m_account.setUserName(Edit_xyhm->text());
    Edit_jmm->clear();
    boxes.information(QStringLiteral("修改用户名成功!"));
    accept();
}

void TForm_xgyhm::Button_qxClick()
{
    reject();
}
