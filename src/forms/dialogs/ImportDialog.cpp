/*
 * Lays out the confirmation for an import: a summary, the faulty lines when there are some, a
 * choice of group for memos that name none, and the two buttons. The constructor takes what it
 * needs from the MemoImport and keeps no reference to it. A lambda tied to the group choice and
 * the name field then keeps the import button in step, and fallback() reads the same controls to
 * say where those memos go.
 */
#include "ImportDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ImportDialog::ImportDialog(const MemoImport& import, const QString& shownGroup, const QString& newGroupName,
                           QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("导入"));
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* summary = new QLabel(import.summary(), this);
    summary->setObjectName(QStringLiteral("Label_hj"));
    layout->addWidget(summary);

    const bool faulty = !import.problems().empty();
    if (faulty) {
        auto* problems = new QPlainTextEdit(import.problemList(50), this);
        problems->setObjectName(QStringLiteral("Memo_cw"));
        problems->setReadOnly(true);
        layout->addWidget(problems);
        layout->addWidget(new QLabel(QStringLiteral("请改正这些行后再导入；现在不会导入任何备忘。"), this));
    }

    auto* where = new QGroupBox(QStringLiteral("没写分组的备忘放入"), this);
    auto* whereLayout = new QVBoxLayout(where);
    RadioButton_dqfz =
        new QRadioButton(shownGroup.isEmpty() ? QStringLiteral("当前分组（现在显示的是“全部”）")
                                              : QStringLiteral("当前分组“%1”").arg(shownGroup),
                         where);
    RadioButton_xfz = new QRadioButton(QStringLiteral("新分组："), where);
    Edit_xfz = new QLineEdit(newGroupName, where);
    whereLayout->addWidget(RadioButton_dqfz);
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(RadioButton_xfz);
    newRow->addWidget(Edit_xfz, 1);
    whereLayout->addLayout(newRow);
    RadioButton_dqfz->setEnabled(!shownGroup.isEmpty());
    (shownGroup.isEmpty() ? RadioButton_xfz : RadioButton_dqfz)->setChecked(true);
    where->setVisible(import.needsFallback() && !faulty);
    layout->addWidget(where);

    auto* buttons = new QDialogButtonBox(this);
    Button_dr = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // With 3 good memos and a new group named by blanks alone, count > 0 holds but named is false,
    // so the button stays off. The lambda copies faulty and count because it also runs after the
    // constructor has returned.
    const auto update = [this, faulty, count = import.memos().size()] {
        Edit_xfz->setEnabled(RadioButton_xfz->isChecked());
        const bool named = !RadioButton_xfz->isChecked() || !Edit_xfz->text().trimmed().isEmpty();
        Button_dr->setEnabled(!faulty && count > 0 && named);
    };
    // The radio buttons share a parent and so exclude each other: one signal covers both.
    connect(RadioButton_xfz, &QRadioButton::toggled, this, update);
    connect(Edit_xfz, &QLineEdit::textChanged, this, update);
    // Sets the first state before the default button is chosen from it.
    update();
    (Button_dr->isEnabled() ? Button_dr : cancel)->setDefault(true);
}

MemoImport::Fallback ImportDialog::fallback(qint64 shownGroup) const
{
    // A new group has a name and no number, the shown group a number and an empty name.
    if (RadioButton_xfz->isChecked())
        return {std::nullopt, Edit_xfz->text().trimmed()};
    return {shownGroup, QString()};
}
