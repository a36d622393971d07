/*
 * Answers a grid's requests from the view and passes its edits back. Reads go through data(),
 * which maps the column to a field index, takes the value from the view and adds the row mark or
 * the date look. Writes go through setData() to writeCell(), which makes the row current and puts
 * the view into edit before setting the value. No cell values are kept here: the view's signals,
 * connected in the constructor, tell the grid what to fetch again.
 */
#include "DataGridModel.h"

#include "Clock.h"
#include "DataError.h"
#include "Guarded.h"
#include "IsoDay.h"
#include "TableView.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

DataGridModel::DataGridModel(TableView* view, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_view(view)
    , m_columns(std::move(columns))
{
    // Runs parallel to m_columns. A negative entry means a column without a field: data() gives it
    // no text and writeCell() ignores it.
    for (const Column& c : m_columns)
        m_fieldIndex.push_back(view->fieldIndex(c.field));
    for (size_t i = 0; i < view->fields().size() && m_dateField < 0; ++i)
        if (view->fields()[i].type == FieldType::Date)
            m_dateField = int(i);

    connect(view, &TableView::aboutToReset, this, &DataGridModel::beginResetModel);
    connect(view, &TableView::resetDone, this, &DataGridModel::endResetModel);
    // rowCount() reads the view live, so the view has to change its count between the two signals
    // of a pair, as Qt's begin and end calls require.
    connect(view, &TableView::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(view, &TableView::rowInserted, this, &DataGridModel::endInsertRows);
    connect(view, &TableView::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(view, &TableView::rowRemoved, this, &DataGridModel::endRemoveRows);
    connect(view, &TableView::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The row indicator follows the current row and the editing state.
    const auto indicator = [this] {
        // Moving from row 2 to row 5 redraws both headers; the old row may be gone by now, hence
        // the range checks.
        const int old = m_indicatorRow;
        m_indicatorRow = m_view->currentRow();
        const int rows = rowCount();
        if (old >= 0 && old < rows)
            emit headerDataChanged(Qt::Vertical, old, old);
        if (m_indicatorRow >= 0 && m_indicatorRow < rows)
            emit headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
    };
    connect(view, &TableView::currentChanged, this, indicator);
    connect(view, &TableView::stateChanged, this, indicator);
}

void DataGridModel::setColumnTitle(int index, const QString& title)
{
    if (m_columns[size_t(index)].title == title)
        return;
    m_columns[size_t(index)].title = title;
    emit headerDataChanged(Qt::Horizontal, index, index);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent has no rows. A deleted or closed view
    // counts as empty.
    if (parent.isValid() || !m_view || !m_view->isOpen())
        return 0;
    return m_view->recordCount();
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DataGridModel::dateText(const QDate& date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if ((role == Qt::FontRole || role == Qt::ForegroundRole) && index.isValid() && index.row() < rowCount())
        return dateLook(index.row(), role);
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::ToolTipRole)
        return marked(index) ? QVariant(m_mark.tip) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int field = m_fieldIndex[size_t(index.column())];
    if (field < 0)
        return {};
    const FieldValue& value = m_view->valueAt(index.row(), field);
    // Display and edit share this text, which writeCell() reads back in the same short format.
    if (m_view->fields()[size_t(field)].type == FieldType::Date)
        return dateText(value.toDate());
    // Only the first line of a text shows in a grid cell.
    QString text = value.toString();
    if (role == Qt::DisplayRole) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        if (end >= 0)
            text.truncate(end);
        if (marked(index))
            text.prepend(m_mark.prefix);
    }
    return text;
}

void DataGridModel::setRowMark(RowMark mark)
{
    m_mark = std::move(mark);
    m_markColumn = -1;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == m_mark.field)
            m_markColumn = int(i);
    if (m_markColumn >= 0 && rowCount() > 0)
        emit dataChanged(index(0, m_markColumn), index(rowCount() - 1, m_markColumn));
}

void DataGridModel::unmarkRow(qint64 rowid)
{
    if (!m_mark.rowids.remove(rowid) || m_markColumn < 0)
        return;
    // The mark holds rowids, not positions, so the row to redraw has to be searched for.
    for (int row = 0; row < rowCount(); ++row)
        if (m_view->rowIdAt(row) == rowid)
            emit dataChanged(index(row, m_markColumn), index(row, m_markColumn));
}

bool DataGridModel::marked(const QModelIndex& index) const
{
    // The column is compared first, so the rowid is looked up only for cells that could carry the
    // mark.
    return index.column() == m_markColumn && !m_mark.rowids.isEmpty() &&
           m_mark.rowids.contains(m_view->rowIdAt(index.row()));
}

QFont DataGridModel::todayFont()
{
    // Only the weight is set: face and size come from the grid.
    QFont bold;
    bold.setBold(true);
    return bold;
}

// Rows dated today are drawn bold, rows dated later in the palette's link colour, which every
// style keeps readable on its base colour.
QVariant DataGridModel::dateLook(int row, int role) const
{
    if (m_dateField < 0)
        return {};
    const QDate date = m_view->valueAt(row, m_dateField).toDate();
    // With today at 10 March, a row of 10 March is bold, one of 11 March coloured, and one of 9
    // March or without a date keeps the grid's look.
    const QDate today = Clock::today();
    if (role == Qt::FontRole && date == today)
        return todayFont();
    if (role == Qt::ForegroundRole && date.isValid() && date > today)
        return QGuiApplication::palette().brush(QPalette::Link);
    return {};
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? m_columns[size_t(section)].title : QVariant();
    // Other rows get an empty header instead of Qt's default row number.
    if (!m_view || section != m_view->currentRow())
        return QString();
    return m_view->state() == TableView::State::Edit ? QStringLiteral("I") : QStringLiteral("▶");
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Leaving an editor without a change must not start an edit, which writeCell() would do. Once
    // the view is editing, even equal text is written.
    if (data(index, Qt::EditRole).toString() == value.toString() && !m_view->isEditing())
        return false;
    return runGuarded([&] { writeCell(index, value.toString()); });
}

void DataGridModel::writeCell(const QModelIndex& index, const QString& text)
{
    const int field = m_fieldIndex[size_t(index.column())];
    if (field < 0)
        return;
    // edit() and setValue() take no row and work on the current one, so the move comes first.
    // moveTo() counts from one: row 4 is moveTo(5).
    if (m_view->currentRow() != index.row())
        m_view->moveTo(index.row() + 1);
    if (m_view->fields()[size_t(field)].type == FieldType::Date) {
        // The locale's short format is tried first, then IsoDay. Where that format has a two-digit
        // year, 24 reads as 1924 and becomes 2024 below, while 75 stays 1975.
        QDate date = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
        if (!date.isValid())
            date = IsoDay::read(text.trimmed());
        // Thrown before edit(), so a mistyped date starts no edit. Empty text passes and stores an
        // invalid date, which dateText() shows as an empty cell.
        if (!date.isValid() && !text.trimmed().isEmpty())
            throw DataError(QStringLiteral("'%1' is not a valid date").arg(text));
        // A short format with a two-digit year reads 19xx; memos are dated in this century.
        if (date.isValid() && date.year() < 1950 &&
            !QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy")))
            date = date.addYears(100);
        m_view->edit();
        m_view->setValue(field, FieldValue::fromDate(date));
        return;
    }
    m_view->edit();
    m_view->setValue(field, FieldValue::fromString(text));
}
