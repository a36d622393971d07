/*
 * Lists the deleted memos and lets the user restore them or remove them for good. Each cell
 * carries its memo's id, so the handlers turn selected rows into ids with chosen() and pass these
 * to TrashCommands, which does the work. shuaxin() then reads the trash again and rebuilds the
 * table instead of patching rows. A change of selection runs updateButtons(), so those two buttons
 * are enabled only while something is selected.
 */
#include "Unit_hshzh.h"

#include "DataGridModel.h"
#include "Fonts.h"
#include "Guarded.h"
#include "MemoTrash.h"
#include "TrashCommands.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TForm_hshzh* Form_hshzh = nullptr;

namespace {
// The item data slot for the memo's id, which the table does not display.
constexpr int kIdRole = Qt::UserRole;
} // namespace

TForm_hshzh::TForm_hshzh(TrashCommands& commands, QWidget* parent)
    : QDialog(parent)
    , m_commands(commands)
{
    Form_hshzh = this;
    setObjectName(QStringLiteral("Form_hshzh"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("回收站"));
    setFont(Fonts::song(12));

    TableWidget_lb = new QTableWidget(0, 4, this);
    TableWidget_lb->setObjectName(QStringLiteral("TableWidget_lb"));
    TableWidget_lb->setHorizontalHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("标题"), QStringLiteral("分组"), QStringLiteral("删除时间")});
    TableWidget_lb->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableWidget_lb->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TableWidget_lb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableWidget_lb->verticalHeader()->hide();
    // The title takes the spare width; shuaxin() fits the other three columns to their text.
    TableWidget_lb->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    TableWidget_lb->setAccessibleName(QStringLiteral("删除的备忘"));

    Label_shm = new QLabel(QStringLiteral("删除的备忘在这里保留 %1 天，压缩数据文件时清除更早的。按住 Ctrl "
                                          "或 Shift 可选多条。")
                               .arg(MemoTrash::keepDays),
                           this);
    Label_shm->setObjectName(QStringLiteral("Label_shm"));
    Label_shm->setWordWrap(true);

    Button_hf = new QPushButton(QStringLiteral("恢复"), this);
    Button_hf->setObjectName(QStringLiteral("Button_hf"));
    // Enter restores rather than removes for good.
    Button_hf->setDefault(true);
    Button_yjshch = new QPushButton(QStringLiteral("永久删除"), this);
    Button_yjshch->setObjectName(QStringLiteral("Button_yjshch"));
    Button_gb = new QPushButton(QStringLiteral("关闭"), this);
    Button_gb->setObjectName(QStringLiteral("Button_gb"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button_hf);
    buttons->addWidget(Button_yjshch);
    buttons->addWidget(Button_gb);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TableWidget_lb);
    layout->addWidget(Label_shm);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(Button_hf, &QPushButton::clicked, this, guard(this, &TForm_hshzh::Button_hfClick));
    connect(Button_yjshch, &QPushButton::clicked, this, guard(this, &TForm_hshzh::Button_yjshchClick));
    connect(Button_gb, &QPushButton::clicked, this, &QDialog::reject);
    connect(TableWidget_lb, &QTableWidget::itemDoubleClicked, this,
            guard(this, &TForm_hshzh::Button_hfClick));
    connect(TableWidget_lb, &QTableWidget::itemSelectionChanged, this, &TForm_hshzh::updateButtons);
    // Comes last because shuaxin() needs the table and, through updateButtons(), the buttons.
    runGuarded([this] { shuaxin(); });
}

TForm_hshzh::~TForm_hshzh()
{
    if (Form_hshzh == this)
        Form_hshzh = nullptr;
}

void TForm_hshzh::shuaxin()
{
    const std::vector<MemoTrash::Entry> entries = m_commands.trash().entries();
    TableWidget_lb->clearContents();
    TableWidget_lb->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        const MemoTrash::Entry& entry = entries[size_t(row)];
        // An entry without a group name is shown by its group's number: 7 reads "（分组 7 已删除）".
        const QString group = entry.groupName.isEmpty()
                                  ? QStringLiteral("（分组 %1 已删除）").arg(entry.group.toString())
                                  : entry.groupName;
        const QString texts[] = {DataGridModel::dateText(entry.date.toDate()), entry.title.toString(), group,
                                 QLocale().toString(entry.deletedAt, QLocale::ShortFormat)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setData(kIdRole, entry.id);
            TableWidget_lb->setItem(row, column, item);
        }
    }
    TableWidget_lb->resizeColumnToContents(0);
    TableWidget_lb->resizeColumnToContents(2);
    TableWidget_lb->resizeColumnToContents(3);
    // Selects the whole first row, so the buttons have a target at once; after each rebuild the
    // selection starts at the top again.
    if (!entries.empty())
        TableWidget_lb->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // An empty table gets no current cell above, so this call is what switches the buttons off.
    updateButtons();
}

std::vector<qint64> TForm_hshzh::chosen() const
{
    std::vector<qint64> ids;
    // Goes down the table, so the ids come in the order shown and not the order clicked. Rows are
    // selected whole, so testing column 0 is enough.
    for (int row = 0; row < TableWidget_lb->rowCount(); ++row)
        if (TableWidget_lb->item(row, 0)->isSelected())
            ids.push_back(TableWidget_lb->item(row, 0)->data(kIdRole).toLongLong());
    return ids;
}

void TForm_hshzh::updateButtons()
{
    const bool any = !TableWidget_lb->selectedItems().isEmpty();
    Button_hf->setEnabled(any);
    Button_yjshch->setEnabled(any);
}

void TForm_hshzh::Button_hfClick()
{
    // Rows with ids 9, 7 and 4 from the top arrive in that order and go to restore() as 4, 7, 9.
    std::vector<qint64> ids = chosen();
    // Oldest first, so the memo deleted last ends up the current row.
    std::reverse(ids.begin(), ids.end());
    // With nothing chosen nothing is restored, but the list is still read again.
    if (!ids.empty())
        m_commands.restore(ids);
    shuaxin();
}

void TForm_hshzh::Button_yjshchClick()
{
    // On false the table is not rebuilt, so the user's selection of rows stays.
    if (m_commands.removeForGood(chosen()))
        shuaxin();
}
