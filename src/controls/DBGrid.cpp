#include "DBGrid.h"

#include "CutTextTips.h"
#include "DataGridDelegate.h"
#include "GridTextFit.h"
#include "Guarded.h"
#include "MessagePresenter.h"
#include "TableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <algorithm>

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    new CutTextTips(this);
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int column) { setSelectedColumn(column); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit titleClicked(column); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) {
            return w && (w == this || isAncestorOf(w));
        };
        if (inside(old) && now && !inside(now) && now->window() == window())
            emit exited();
    });
}

void DBGrid::bind(TableView* view, std::vector<DataGridModel::Column> columns)
{
    m_view = view;
    auto* old = m_model;
    m_model = new DataGridModel(view, std::move(columns), this);
    setModel(m_model);
    delete old;
    auto* oldDelegate = m_delegate;
    m_delegate = new DataGridDelegate(view, this);
    setItemDelegate(m_delegate);
    delete oldDelegate;
    for (int i = 0; i < m_model->columnCount(); ++i)
        setColumnWidth(i, m_model->column(i).width);
    connect(view, &TableView::currentChanged, this, &DBGrid::followView);
    connect(view, &TableView::resetDone, this, &DBGrid::followView);
    connect(view, &TableView::rowInserted, this, &DBGrid::followView);
    connect(view, &TableView::rowRemoved, this, &DBGrid::followView);
    connect(view, &TableView::updateRecord, this, &DBGrid::commitOpenEditor);
    followView();
}

void DBGrid::commitOpenEditor()
{
    // Only an editor on the row being written holds text for it.
    QWidget* editor = m_delegate ? m_delegate->openEditor() : nullptr;
    if (editor && m_view->isEditing() && m_delegate->editedIndex().row() == m_view->currentRow())
        commitData(editor);
}

bool DBGrid::hasFocusWithin() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

bool DBGrid::leavesGrid(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
           (event->modifiers() & Qt::ControlModifier);
}

int DBGrid::columnWidthFor(const QStringList& texts) const
{
    const QFont fonts[] = {font(), DataGridModel::todayFont().resolve(font())};
    int widest = 0;
    for (const QString& text : texts)
        for (const QFont& f : fonts)
            widest = std::max(widest, GridTextFit::cellWidth(this, text, f));
    return widest;
}

int DBGrid::titleWidthFor(const QStringList& titles) const
{
    int widest = 0;
    for (const QString& title : titles)
        widest = std::max(widest, GridTextFit::titleWidth(horizontalHeader(), title));
    return widest;
}

int DBGrid::selectedColumn() const
{
    const int column = currentIndex().column();
    return column >= 0 ? column : m_column;
}

void DBGrid::setSelectedColumn(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    m_column = column;
    const int row = m_view->currentRow();
    const QScopedValueRollback following(m_following, true);
    if (row >= 0)
        setCurrentIndex(m_model->index(row, column));
}

void DBGrid::editCurrentCell()
{
    const int row = m_view->currentRow();
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, selectedColumn());
    {
        const QScopedValueRollback following(m_following, true);
        setCurrentIndex(index);
    }
    edit(index);
}

void DBGrid::followView()
{
    if (!m_model)
        return;
    const int row = m_view->currentRow();
    const int column = selectedColumn();
    const QScopedValueRollback following(m_following, true);
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, column);
        if (currentIndex() != index)
            setCurrentIndex(index);
        scrollTo(index);
    }
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    if (m_following || !m_view || !current.isValid() || current.row() == m_view->currentRow())
        return;
    // Selecting another row moves the view, which first writes a pending change. If that fails
    // the grid stays on the row being edited.
    const int target = current.row();
    if (!runGuarded([&] { m_view->moveTo(target + 1); }) || m_view->currentRow() != target)
        followView();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        if (!m_view || !m_view->isOpen() || (m_view->isEmpty() && !m_view->isEditing()))
            return;
        if (!MessagePresenter::instance().confirm(QStringLiteral("Delete record?")))
            return;
        if (m_deleteCheck && !m_deleteCheck())
            return;
        runGuarded([this] { m_view->deleteRecord(); });
        return;
    }
    // Tab moves between the cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next or the
    // previous control of the window: the widget's own focus chain, past the item view's, which
    // would move between cells.
    if (leavesGrid(event)) {
        event->accept();
        QWidget::focusNextPrevChild( // NOLINT(bugprone-parent-virtual-call)
            event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    // The grid starts no row of its own: Insert does nothing and Down stops at the last row.
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
