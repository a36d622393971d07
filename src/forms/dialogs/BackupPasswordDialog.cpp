/*
 * Asks for a password and lets a callback decide whether it is right. The first constructor only
 * fills in the wording for a backup and delegates to the second, which builds the controls for
 * both uses. Each press of the OK button runs the callback once: acceptance closes the dialog,
 * refusal shows a message and starts over with an empty field. The dialog does not hand the
 * password back, so the callback must keep whatever it needs from it.
 */
#include "BackupPasswordDialog.h"

#include "Account.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BackupPasswordDialog::BackupPasswordDialog(QWidget* parent, const QString& taken,
                                           std::function<bool(const QString&)> accepts)
    : BackupPasswordDialog(parent,
                           {QStringLiteral("BackupPasswordDialog"), QStringLiteral("备份的密码"),
                            QStringLiteral("%1 的备份用另一个密码加密。\n请输入这份备份的密码：").arg(taken),
                            QStringLiteral("备份的密码"), QStringLiteral("这份备份加密时用的密码"),
                            QStringLiteral("不恢复这份备份")},
                           std::move(accepts))
{
}

BackupPasswordDialog::BackupPasswordDialog(QWidget* parent, const Texts& texts,
                                           std::function<bool(const QString&)> accepts)
    : QDialog(parent)
    , m_accepts(std::move(accepts))
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    auto* layout = new QVBoxLayout(this);
    Label_ts = new QLabel(texts.prompt, this);
    Label_ts->setObjectName(QStringLiteral("Label_ts"));
    layout->addWidget(Label_ts);
    Edit_mm = new PasswordEdit(this);
    Edit_mm->setObjectName(QStringLiteral("Edit_mm"));
    // A password the password dialog could have set.
    Edit_mm->setMaxBytes(Account::maxPasswordBytes);
    Edit_mm->setAccessibleName(texts.fieldName);
    Edit_mm->setAccessibleDescription(texts.fieldDescription);
    Label_ts->setBuddy(Edit_mm);
    layout->addWidget(Edit_mm);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button_qd = new QPushButton(QStringLiteral("确定"), this);
    Button_qd->setObjectName(QStringLiteral("Button_qd"));
    Button_qd->setDefault(true);
    Button_qx = new QPushButton(QStringLiteral("取消"), this);
    Button_qx->setObjectName(QStringLiteral("Button_qx"));
    Button_qx->setAccessibleDescription(texts.cancelDescription);
    buttons->addWidget(Button_qd);
    buttons->addWidget(Button_qx);
    layout->addLayout(buttons);

    connect(Button_qd, &QPushButton::clicked, this, &BackupPasswordDialog::Button_qdClick);
    connect(Button_qx, &QPushButton::clicked, this, &QDialog::reject);
    Edit_mm->setFocus();
}

BackupPasswordDialog::~BackupPasswordDialog()
{
    // Covers cancelling and closing, where the typed text is still in the field. The field is a
    // child widget, destroyed only after this body has run, so the pointer is still valid.
    Edit_mm->wipe();
}

void BackupPasswordDialog::Button_qdClick()
{
    // The callback must be set: calling an empty std::function throws.
    if (m_accepts(Edit_mm->text())) {
        Edit_mm->wipe();
        accept();
        return;
    }
    MessagePresenter::instance().information(QStringLiteral("密码错误,请重新输入!"));
    // Emptied only after the message is dismissed, then focused so the next try can be typed at
    // once.
    Edit_mm->wipe();
    Edit_mm->setFocus();
}
