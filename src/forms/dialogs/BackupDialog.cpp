/*
 * Lists the backups it is given and lets the user pick one to restore. The rows are copied at
 * construction, and table row i always stands for entry i of that copy, so the row number is all
 * that passes between the table, the button state and the restore callback. The dialog does not
 * restore anything itself: it calls the callback, if one is set, and closes according to the
 * answer.
 */
#include "BackupDialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

BackupDialog::BackupDialog(QWidget* parent, const QString& folder, const QList<Row>& rows,
                           const QString& notice)
    : QDialog(parent)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("BackupDialog"));
    setWindowTitle(QStringLiteral("备份与恢复"));
    auto* layout = new QVBoxLayout(this);
    auto* place = new QLabel(
        QStringLiteral("每天第一次启动时自动备份到：\n%1").arg(QDir::toNativeSeparators(folder)), this);
    place->setTextInteractionFlags(Qt::TextSelectableByMouse);
    place->setWordWrap(true);
    layout->addWidget(place);
    // An empty notice adds no label, so the list follows the folder text directly.
    if (!notice.isEmpty()) {
        auto* failure = new QLabel(notice, this);
        failure->setWordWrap(true);
        layout->addWidget(failure);
    }

    Table_bf = new QTableWidget(int(rows.size()), 4, this);
    Table_bf->setObjectName(QStringLiteral("Table_bf"));
    Table_bf->setAccessibleName(QStringLiteral("备份列表"));
    Table_bf->setHorizontalHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("大小"), QStringLiteral("备忘数"), QStringLiteral("备份者")});
    Table_bf->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table_bf->setSelectionMode(QAbstractItemView::SingleSelection);
    Table_bf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_bf->verticalHeader()->hide();
    const QLocale locale;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // The table takes ownership of each item passed to setItem, so nothing here has to delete
        // them.
        const auto cell = [&](int column, const QString& text, Qt::Alignment align) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(align | Qt::AlignVCenter);
            Table_bf->setItem(i, column, item);
        };
        cell(0, row.backup.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Qt::AlignLeft);
        cell(1, locale.formattedDataSize(row.backup.size), Qt::AlignRight);
        // The order of the tests matters: damage comes first because a damaged backup can also
        // have a memo count, which would otherwise be shown as if it could be restored. A count of
        // 0 still shows as a number, since the test is whether a count exists.
        const QString memos = row.damaged        ? QStringLiteral("已损坏")
                              : row.memos        ? locale.toString(*row.memos)
                              : row.asksPassword ? QStringLiteral("密码不同，恢复时输入")
                                                 : QStringLiteral("无法打开（密码不同）");
        cell(2, memos, Qt::AlignRight);
        if (row.asksPassword && !row.memos)
            Table_bf->item(i, 2)->setToolTip(
                QStringLiteral("这份备份用另一个密码加密，恢复时会要求输入它的密码"));
        // A backups folder synced between computers holds every computer's backups.
        cell(3, row.backup.own ? QStringLiteral("本机") : QStringLiteral("其他电脑"), Qt::AlignLeft);
        if (!row.backup.own)
            Table_bf->item(i, 3)->setToolTip(
                QStringLiteral("由另一台电脑（编号 %1）备份到这个同步的文件夹").arg(row.backup.computer));
    }
    Table_bf->resizeColumnsToContents();
    Table_bf->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Table_bf);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button_hf = new QPushButton(QStringLiteral("恢复"), this);
    Button_hf->setObjectName(QStringLiteral("Button_hf"));
    Button_hf->setAccessibleDescription(QStringLiteral("用所选的备份替换当前的数据文件"));
    Button_gb = new QPushButton(QStringLiteral("关闭"), this);
    Button_gb->setObjectName(QStringLiteral("Button_gb"));
    buttons->addWidget(Button_hf);
    buttons->addWidget(Button_gb);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(Button_hf, &QPushButton::clicked, this, &BackupDialog::restoreClicked);
    connect(Button_gb, &QPushButton::clicked, this, &QDialog::reject);
    connect(Table_bf, &QTableWidget::itemSelectionChanged, this, &BackupDialog::selectionChanged);
    // A double click does not go through the button, so it checks the button's state to follow the
    // same rule about which rows may be restored.
    connect(Table_bf, &QTableWidget::cellDoubleClicked, this, [this] {
        if (Button_hf->isEnabled())
            restoreClicked();
    });
    if (!rows.isEmpty())
        Table_bf->selectRow(0);
    // With an empty list no row gets selected and no signal arrives, so this call is what disables
    // the restore button.
    selectionChanged();
}

int BackupDialog::chosen() const
{
    // The table's current row, which is -1 when the list is empty.
    return Table_bf->currentRow();
}

void BackupDialog::restoreClicked()
{
    // A false answer from the callback leaves the dialog open with its selection, so another
    // backup can be tried.
    if (!restoreChosen || restoreChosen(chosen()))
        accept();
}

void BackupDialog::selectionChanged()
{
    const int row = Table_bf->currentRow();
    // The current row can outlast the selection, so both are checked. For example, a row without a
    // count but with asksPassword set enables the button, while a damaged row disables it even if
    // it has a count.
    Button_hf->setEnabled(row >= 0 && row < m_rows.size() &&
                          (m_rows[row].memos.has_value() || m_rows[row].asksPassword) &&
                          !m_rows[row].damaged && !Table_bf->selectedItems().isEmpty());
}
