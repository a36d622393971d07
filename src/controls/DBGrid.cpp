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
#include <QLineEdit>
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
        if (inside(old) && !inside(now))
            m_caret.reset();
        if (inside(old) && now && !inside(now) && now->window() == window())
            emit exited();
    });
}

void DBGrid::bind(TableView* view, std::vector<DataGridModel::Column> columns)
{
    m_view = view;
    // Before the model's own reset begins, while the editor's cell still stands for its row.
    connect(view, &TableView::aboutToReset, this, &DBGrid::keepCaretThroughReset);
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
    // Only an editor on the row being edited holds text for it. A new row waiting to be posted has
    // no cell, whatever row the view held before it.
    QWidget* editor = shownEditor();
    if (editor && m_view->state() == TableView::State::Edit &&
        m_delegate->editedIndex().row() == m_view->currentRow())
        commitData(editor);
}

QWidget* DBGrid::shownEditor() const
{
    QWidget* editor = m_delegate ? m_delegate->openEditor() : nullptr;
    return editor && indexWidget(m_delegate->editedIndex()) == editor ? editor : nullptr;
}

void DBGrid::keepCaretThroughReset()
{
    QWidget* editor = shownEditor();
    if (!editor || !editor->hasFocus())
        return;
    // A sort keeps a pending change pending: the typed text goes into it first.
    commitOpenEditor();
    const QModelIndex index = m_delegate->editedIndex();
    Caret caret{m_view->rowIdAt(index.row()), index.column()};
    if (const auto* line = qobject_cast<QLineEdit*>(editor)) {
        caret.cursor = line->cursorPosition();
        caret.selectionStart = line->selectionStart();
        caret.selectionLength = int(line->selectedText().size());
    }
    // The reset would hide the editor with the focus still in it, and every key typed until its
    // deletion would go nowhere. The grid takes the focus; the editor opens again on the same memo.
    {
        const QScopedValueRollback following(m_following, true);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    m_caret = caret;
}

void DBGrid::resumeCaret()
{
    const int row = m_view->currentRow();
    if (!m_caret || !hasFocus() || state() == EditingState || row < 0 ||
        m_view->state() == TableView::State::Insert || m_view->rowIdAt(row) != m_caret->rowid)
        return;
    const QModelIndex index = m_model->index(row, m_caret->column);
    {
        const QScopedValueRollback following(m_following, true);
        setCurrentIndex(index);
        edit(index);
    }
    auto* line = qobject_cast<QLineEdit*>(indexWidget(index));
    if (!line)
        return;
    if (m_caret->selectionLength > 0 && m_caret->selectionStart == m_caret->cursor)
        line->setSelection(m_caret->selectionStart + m_caret->selectionLength, -m_caret->selectionLength);
    else if (m_caret->selectionLength > 0)
        line->setSelection(m_caret->selectionStart, m_caret->selectionLength);
    else
        line->setCursorPosition(m_caret->cursor);
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Closed by the user (Enter, Esc, a click elsewhere): the caret kept through a reset is gone.
    if (!m_following)
        m_caret.reset();
    QTableView::closeEditor(editor, hint);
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
    // Stored even when the view has no current row, so that selectedColumn() can return it until
    // there is a current cell again.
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
    // The rollback above has ended by now, so a cell change from here on is treated as the user's
    // and moves the view.
    edit(index);
}

void DBGrid::followView()
{
    if (!m_model)
        return;
    const int row = m_view->currentRow();
    const int column = selectedColumn();
    {
        const QScopedValueRollback following(m_following, true);
        // The view moved by itself and took the text of an editor on the row it left before moving
        // (updateRecord). Handed over again, the text would move the view back to that row.
        if (QWidget* editor = shownEditor(); editor && m_delegate->editedIndex().row() != row)
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (row >= 0 && row < m_model->rowCount()) {
            const QModelIndex index = m_model->index(row, column);
            if (currentIndex() != index)
                setCurrentIndex(index);
            scrollTo(index);
        }
    }
    resumeCaret();
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_column = current.column();
    // A move within the same row, such as Tab to the next cell, changes only m_column and leaves
    // the view alone.
    if (m_following || !m_view || !current.isValid() || current.row() == m_view->currentRow())
        return;
    // Selecting another row moves the view, which first writes a pending change. If that fails
    // the grid stays on the row being edited.
    const int target = current.row();
    if (!runGuarded([&] { m_view->moveTo(target + 1); }) || m_view->currentRow() != target)
        followView();
}

bool DBGrid::dropsTyping() const
{
    // The caret kept through a reset stands in a memo the grid no longer shows as current (it left
    // the list, or the list moved on): what the user goes on typing was meant for that memo, and
    // must not start editing another one.
    return m_caret && state() != EditingState;
}

void DBGrid::inputMethodEvent(QInputMethodEvent* event)
{
    if (dropsTyping()) {
        event->accept();
        return;
    }
    m_caret.reset();
    QTableView::inputMethodEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    m_caret.reset();
    QTableView::mousePressEvent(event);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    const bool typing = !event->text().isEmpty() && event->text().front().isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typing && dropsTyping()) {
        event->accept();
        return;
    }
    // Any other key is the user's next step: the caret of the memo that left is forgotten.
    m_caret.reset();
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        event->accept();
        if (!m_view || !m_view->isOpen() || (m_view->isEmpty() && !m_view->isEditing()))
            return;
        if (!MessagePresenter::instance().confirm(QStringLiteral("删除这条记录吗？")))
            return;
        if (m_deleteCheck && !m_deleteCheck())
            return;
        // A pending new row is only dropped: no row of the table goes.
        const bool stored = m_view->state() != TableView::State::Insert;
        if (runGuarded([this] { m_view->deleteRecord(); }) && stored)
            emit rowDeleted();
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
