/*
 * Shows one memo's versions in a table and compares the chosen one with the current text. The
 * constructor builds the widgets, connects them and then calls shuaxin, which loads m_versions and
 * fills the table so that row n stands for element n. Selecting a row runs showChosen, which finds
 * the version through chosen and draws its differences from the front element, the memo as it is
 * now. Restoring hands the chosen version to HistoryCommands and then loads everything again, so
 * pointers into m_versions last only until the next shuaxin.
 */
#include "HistoryDialog.h"

#include "DataGridModel.h"
#include "DataSize.h"
#include "Fonts.h"
#include "Guarded.h"
#include "HistoryCommands.h"
#include "TextDiff.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The columns of the list.
enum Column { kState, kTime, kComputer, kSize, kTitle, kFirstLine, kColumns };
// The longest first line the list shows; the whole line is in its tooltip.
constexpr int kFirstLineChars = 40;

// Cuts at the first line break, trims, then limits the length: a line of 40 characters stays
// whole, one of 41 becomes its first 40 and the ellipsis. Content that starts with a line break
// gives an empty text.
QString firstLine(const QString& content)
{
    const QString line = content.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.size() > kFirstLineChars ? line.left(kFirstLineChars) + QStringLiteral("…") : line;
}

// The pane beside the list: a heading, a line of the version's fields and its text.
QWidget* pane(QWidget* parent, QLabel* heading, QLabel* fields, QWidget* text)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the labels and the text to this layout makes them children of the pane, though the
    // constructor created them as children of the dialog.
    layout->addWidget(heading);
    layout->addWidget(fields);
    layout->addWidget(text, 1);
    return widget;
}

} // namespace

HistoryDialog::HistoryDialog(HistoryCommands& commands, QWidget* parent)
    : QDialog(parent)
    , m_commands(commands)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("历史版本"));
    setFont(Fonts::song(12));

    Label_shm = new QLabel(this);
    Label_shm->setObjectName(QStringLiteral("Label_shm"));
    Label_shm->setWordWrap(true);

    TableWidget_lb = new QTableWidget(0, kColumns, this);
    TableWidget_lb->setObjectName(QStringLiteral("TableWidget_lb"));
    TableWidget_lb->setHorizontalHeaderLabels({QStringLiteral("版本"), QStringLiteral("时间"),
                                               QStringLiteral("电脑"), QStringLiteral("大小"),
                                               QStringLiteral("标题"), QStringLiteral("内容首行")});
    TableWidget_lb->setSelectionBehavior(QAbstractItemView::SelectRows);
    TableWidget_lb->setSelectionMode(QAbstractItemView::SingleSelection);
    TableWidget_lb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TableWidget_lb->verticalHeader()->hide();
    TableWidget_lb->horizontalHeader()->setSectionResizeMode(kFirstLine, QHeaderView::Stretch);
    TableWidget_lb->setAccessibleName(QStringLiteral("备忘的版本"));

    Label_dq = new QLabel(QStringLiteral("当前内容"), this);
    Label_dq->setObjectName(QStringLiteral("Label_dq"));
    Label_dqzd = new QLabel(this);
    Label_dqzd->setObjectName(QStringLiteral("Label_dqzd"));
    Label_dqzd->setWordWrap(true);
    Memo_dq = new QPlainTextEdit(this);
    Memo_dq->setObjectName(QStringLiteral("Memo_dq"));
    Memo_dq->setReadOnly(true);
    Memo_dq->setAccessibleName(QStringLiteral("当前内容"));
    Label_bb = new QLabel(QStringLiteral("所选版本"), this);
    Label_bb->setObjectName(QStringLiteral("Label_bb"));
    Label_bbzd = new QLabel(this);
    Label_bbzd->setObjectName(QStringLiteral("Label_bbzd"));
    Label_bbzd->setWordWrap(true);
    Memo_bb = new QTextEdit(this);
    Memo_bb->setObjectName(QStringLiteral("Memo_bb"));
    Memo_bb->setReadOnly(true);
    Memo_bb->setAcceptRichText(false);
    Memo_bb->setAccessibleName(QStringLiteral("所选版本"));
    // The list's type is spelled out because the two edits are of different classes and share only
    // the base QWidget.
    for (QWidget* text : std::initializer_list<QWidget*>{Memo_dq, Memo_bb})
        text->setFont(Fonts::song(13));

    auto* texts = new QSplitter(Qt::Horizontal, this);
    texts->setChildrenCollapsible(false);
    texts->addWidget(pane(texts, Label_dq, Label_dqzd, Memo_dq));
    texts->addWidget(pane(texts, Label_bb, Label_bbzd, Memo_bb));

    Label_tl =
        new QLabel(QStringLiteral("所选版本中，绿底的文字是当前内容没有的，红色删除线的文字是当前内容有而"
                                  "所选版本没有的。恢复后，恢复前的内容也保留为一个版本。"),
                   this);
    Label_tl->setObjectName(QStringLiteral("Label_tl"));
    Label_tl->setWordWrap(true);

    Button_hf = new QPushButton(QStringLiteral("恢复此版本"), this);
    Button_hf->setObjectName(QStringLiteral("Button_hf"));
    Button_gb = new QPushButton(QStringLiteral("关闭"), this);
    Button_gb->setObjectName(QStringLiteral("Button_gb"));
    // Enter closes the dialog rather than restoring, unless another button has the focus.
    Button_gb->setDefault(true);

    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->setChildrenCollapsible(false);
    vertical->addWidget(TableWidget_lb);
    vertical->addWidget(texts);
    vertical->setStretchFactor(0, 2);
    vertical->setStretchFactor(1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label_tl, 1);
    buttons->addWidget(Button_hf);
    buttons->addWidget(Button_gb);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_shm);
    layout->addWidget(vertical, 1);
    layout->addLayout(buttons);
    resize(860, 620);

    connect(Button_hf, &QPushButton::clicked, this, guard(this, &HistoryDialog::Button_hfClick));
    connect(Button_gb, &QPushButton::clicked, this, &QDialog::reject);
    connect(TableWidget_lb, &QTableWidget::itemSelectionChanged, this, &HistoryDialog::showChosen);
    // Comes last because shuaxin writes to the table, labels, edits and restore button, which must
    // all exist by then.
    runGuarded([this] { shuaxin(); });
}

QString HistoryDialog::timeText(const QDateTime& time)
{
    if (!time.isValid())
        return QStringLiteral("时间不详");
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The empty id is tested first, so an unknown computer reads "不详" even if this computer's own id
// is empty too. An id shorter than 8 characters is shown whole.
QString HistoryDialog::computerText(const QString& computer, const QString& thisComputer)
{
    if (computer.isEmpty())
        return QStringLiteral("不详");
    if (computer == thisComputer)
        return QStringLiteral("本机");
    return computer.left(8);
}

QString HistoryDialog::fieldsText(const MemoVersions::Version& version) const
{
    // One arg call fills all three places in a single pass, so a title that itself contains "%3"
    // is shown as typed instead of being replaced by the group.
    return QStringLiteral("日期 %1　标题 %2　分组 %3")
        .arg(DataGridModel::dateText(version.date.toDate()), version.title.toString(),
             m_commands.groupName(version.group));
}

void HistoryDialog::shuaxin()
{
    m_versions = m_commands.versions();
    const QString thisComputer = HistoryCommands::computer();
    // Without this, selection changes during the refill would run showChosen while rows and
    // m_versions do not yet match. It holds to the end of the method.
    const QSignalBlocker quiet(TableWidget_lb);
    TableWidget_lb->clearContents();
    TableWidget_lb->setRowCount(int(m_versions.size()));
    for (int row = 0; row < int(m_versions.size()); ++row) {
        const MemoVersions::Version& version = m_versions[size_t(row)];
        const QString content = version.content.toString();
        QString texts[kColumns];
        // Row 0 is marked as current before the deletion flag is looked at; only later rows can
        // read "已删除".
        texts[kState] = row == 0           ? QStringLiteral("当前")
                        : version.deletion ? QStringLiteral("已删除")
                                           : QString();
        texts[kTime] = timeText(version.madeAt);
        texts[kComputer] = computerText(version.computer, thisComputer);
        if (!version.deletion) {
            // The size is that of the UTF-8 form, not the number of characters: "宋体" counts 6, not
            // 2.
            texts[kSize] = DataSize::text(version.content.utf8().size());
            texts[kTitle] = version.title.toString();
            texts[kFirstLine] = firstLine(content);
        }
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // The tooltip is set when the cell differs from the whole content: a single line of 60
            // characters shows 40 and the ellipsis, with all 60 in the tooltip. A short one-line
            // memo gets none.
            if (column == kFirstLine && texts[column] != content)
                item->setToolTip(content.section(QLatin1Char('\n'), 0, 0));
            TableWidget_lb->setItem(row, column, item);
        }
    }
    for (int column : {kState, kTime, kComputer, kSize})
        TableWidget_lb->resizeColumnToContents(column);
    TableWidget_lb->resizeColumnToContents(kTitle);
    // Caps a long title so that the stretching first-line column keeps room: 350 pixels become
    // 200, while 120 stay 120.
    TableWidget_lb->setColumnWidth(kTitle, std::min(TableWidget_lb->columnWidth(kTitle), 200));
    Label_shm->setText(m_versions.size() > 1
                           ? QStringLiteral("这条备忘的各个版本，最新的在上。选中一个版本可与当前内容对照。")
                           : QStringLiteral("这条备忘还没有较早的版本"));
    if (!m_versions.empty()) {
        Memo_dq->setPlainText(m_versions.front().content.toString());
        Label_dqzd->setText(fieldsText(m_versions.front()));
        TableWidget_lb->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Called directly because the table's signals are still blocked; it also clears the right pane
    // when there are no versions.
    showChosen();
}

// The result points into m_versions and is null when no row is selected. A row is selected as a
// whole, so the first selected item is enough to tell which.
const MemoVersions::Version* HistoryDialog::chosen() const
{
    const QList<QTableWidgetItem*> selected = TableWidget_lb->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.front()->row();
    return row < int(m_versions.size()) ? &m_versions[size_t(row)] : nullptr;
}

void HistoryDialog::showChosen()
{
    const MemoVersions::Version* version = chosen();
    // Cleared before the early returns, so no text of the previous choice stays behind.
    Memo_bb->clear();
    // Compares addresses, not contents: an earlier version with the same text as the current one
    // can still be restored. A non-null version also means that front() exists.
    const bool current = version && version == &m_versions.front();
    Button_hf->setEnabled(version && !current && !version->deletion);
    if (!version) {
        Label_bbzd->clear();
        return;
    }
    if (version->deletion) {
        Label_bbzd->setText(QStringLiteral("这条备忘在 %1 被删除").arg(timeText(version->madeAt)));
        Memo_bb->setPlainText(QStringLiteral("（删除记录，没有内容）"));
        return;
    }
    Label_bbzd->setText(fieldsText(*version));
    // Editing through a cursor on the document works although the widget is read-only for the
    // user.
    QTextCursor cursor(Memo_bb->document());
    QTextCharFormat same;
    QTextCharFormat inserted;
    inserted.setBackground(QColor(190, 240, 190));
    // The text colour is fixed along with the light green background, so a palette with light text
    // stays readable.
    inserted.setForeground(Qt::black);
    QTextCharFormat removed;
    removed.setForeground(QColor(200, 0, 0));
    removed.setFontStrikeOut(true);
    // The current text is the old side and the chosen version the new one, so Removed is what only
    // the current text has. Swapping the arguments would reverse the colours and contradict
    // Label_tl.
    for (const TextDiff::Piece& piece :
         TextDiff::of(m_versions.front().content.toString(), version->content.toString())) {
        if (piece.kind == TextDiff::Kind::Removed)
            // The chosen version's lines stay as they are: a line break only the current text has
            // shows as a mark.
            cursor.insertText(QString(piece.text).replace(QLatin1Char('\n'), QStringLiteral("↵")), removed);
        else
            cursor.insertText(piece.text, piece.kind == TextDiff::Kind::Inserted ? inserted : same);
    }
    // Brings a long text back to its beginning.
    Memo_bb->moveCursor(QTextCursor::Start);
}

void HistoryDialog::Button_hfClick()
{
    const MemoVersions::Version* version = chosen();
    // Repeats the conditions that enable the button, since this public method can also be called
    // without a click.
    if (!version || version == &m_versions.front() || version->deletion)
        return;
    m_commands.restore(*version);
    // Replaces m_versions, so version must not be used from here on. If restore throws, neither
    // the reload nor the success text is reached.
    shuaxin();
    // Set after shuaxin, which writes its own text into this label.
    Label_shm->setText(QStringLiteral("已恢复所选版本。恢复前的内容保留为上一个版本，可以同样恢复。"));
}
