/*
 * Supplies the frame, buttons and password check for dialogs that work on the account. A derived
 * dialog places its controls with songLabel and placeButtons and then calls finish, which connects
 * the buttons and so needs both to exist. Its own Button_dlClick can call passwordAccepted and
 * stop when that returns false.
 */
#include "AccountDialog.h"

#include "Fonts.h"
#include "Guarded.h"
#include "MessagePresenter.h"
#include "PasswordEdit.h"
#include "Placement.h"

#include <QLabel>
#include <QPushButton>

AccountDialog::AccountDialog(TableView& account, QWidget* parent, const char* name, const QString& caption,
                             const QFont& font)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_account(account)
{
    setObjectName(QLatin1String(name));
    // Closing deletes the dialog, so it has to be created with new and not touched after it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFont(font);
}

void AccountDialog::Button_qxClick()
{
    reject();
}

QLabel* AccountDialog::songLabel(const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, this);
    label->setFont(Fonts::song(12));
    return placeControl(label, name, left, top);
}

void AccountDialog::placeButtons(const QString& okText, int okLeft, int cancelLeft, int top)
{
    Button_dl = placeControl(new QPushButton(okText, this), "Button_dl", okLeft, top, 60, 25);
    // As the default button it is also pressed by Enter.
    Button_dl->setDefault(true);
    Button_qx =
        placeControl(new QPushButton(QStringLiteral("取消"), this), "Button_qx", cancelLeft, top, 60, 25);
}

void AccountDialog::finish(int width, int height)
{
    fixDialogGeometry(this, width, height);
    // Button_dlClick is virtual, so the click reaches the derived dialog's version.
    connect(Button_dl, &QPushButton::clicked, this, guard(this, &AccountDialog::Button_dlClick));
    connect(Button_qx, &QPushButton::clicked, this, guard(this, &AccountDialog::Button_qxClick));
}

bool AccountDialog::passwordAccepted(PasswordEdit* password)
{
    if (m_account.accepts(password->text()))
        return true;
    // The dialog stays open, with the entry emptied and focused for another try.
    refusePassword(password);
    return false;
}

void AccountDialog::refusePassword(PasswordEdit* password)
{
    MessagePresenter::instance().information(QStringLiteral("密码错误,请重新输入!"));
    password->wipe();
    password->setFocus();
}
