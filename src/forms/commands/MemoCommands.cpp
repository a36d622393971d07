/*
 * Builds the window's menu and keyboard commands as actions and places them on the grid, the
 * window and the content editor's menu. The actions do no work themselves: other classes connect
 * to their triggered signals. The grid and the window share the same action objects, so a changed
 * text or enabled state shows wherever an action sits, while the editor's menu is built anew at
 * each right-click.
 */
#include "MemoCommands.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

namespace {

QAction* command(QObject* owner, const char* objectName, const char* text, const QKeySequence& keys)
{
    auto* action = new QAction(QString::fromUtf8(text), owner);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(keys);
    // Menus on this desktop hide shortcuts unless asked to show them.
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

} // namespace

MemoCommands::MemoCommands(QWidget* window, QWidget* grid, QPlainTextEdit* editor)
    : QObject(window)
    , sortByDate(command(this, "menu_rqpx", "按日期排序", QKeySequence(Qt::CTRL | Qt::Key_1)))
    , sortByTitle(command(this, "menu_btpx", "按标题排序", QKeySequence(Qt::CTRL | Qt::Key_2)))
    , addDaysAhead(command(this, "menu_zjtsh", "", QKeySequence(Qt::CTRL | Qt::Key_D)))
    , findText(command(this, "menu_ss", "输入搜索内容", QKeySequence(Qt::CTRL | Qt::Key_F)))
    , chooseGroup(command(this, "menu_xzfz", "选择分组", QKeySequence(Qt::CTRL | Qt::Key_G)))
    , undoDelete(command(this, "menu_cxshch", "撤销删除", QKeySequence(Qt::CTRL | Qt::Key_Z)))
    , trash(command(this, "menu_hshzh", "回收站…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)))
    , history(command(this, "menu_lsbb", "历史版本…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)))
    , backups(command(this, "menu_bf", "备份与恢复…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)))
    , exportShown(
          command(this, "menu_dchxsh", "导出显示的备忘…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)))
    , exportAll(command(this, "menu_dchqb", "导出全部备忘…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)))
    , importMemos(command(this, "menu_dr", "导入…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)))
    , mergeFile(command(this, "menu_hbsjwj", "合并数据文件…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)))
{
    // With this context the shortcut fires only when a widget carrying the action has the focus.
    // That is the grid alone, so the action must not be added to the window below.
    undoDelete->setShortcutContext(Qt::WidgetShortcut);
    // Each call makes a new separator, because adding one action to the same widget again moves it
    // instead of repeating it.
    const auto separator = [this] {
        auto* action = new QAction(this);
        action->setSeparator(true);
        return action;
    };
    const QList<QAction*> keyboard = {sortByDate, sortByTitle, addDaysAhead, findText, chooseGroup};
    grid->addAction(separator());
    grid->addActions(keyboard);
    window->addActions(keyboard);
    grid->addAction(separator());
    grid->addActions(all());
    for (QAction* action : all())
        if (action != undoDelete)
            window->addAction(action);

    // Makes the editor emit customContextMenuRequested instead of showing its own menu; without it
    // showEditorMenu would not run.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& pos) { showEditorMenu(editor, pos); });
}

// Sets both the content and the order of these commands in the two menus; one left out here is in
// neither, and has no shortcut in the window.
QList<QAction*> MemoCommands::all() const
{
    return {undoDelete, trash, history, backups, exportShown, exportAll, importMemos, mergeFile};
}

void MemoCommands::showEditorMenu(QPlainTextEdit* editor, const QPoint& pos)
{
    QMenu* menu = editor->createStandardContextMenu(pos);
    // popup returns at once, so the menu cannot be deleted here; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    for (QAction* action : all()) {
        if (action != undoDelete) {
            menu->addAction(action);
            continue;
        }
        // Here Ctrl+Z undoes typing: the entry shows no shortcut, so the menu does not offer the
        // same keys twice.
        QAction* entry = menu->addAction(undoDelete->text(), undoDelete, &QAction::trigger);
        // The entry is a separate action and does not follow undoDelete, so its state is copied
        // each time the menu is built.
        entry->setEnabled(undoDelete->isEnabled());
    }
    // A scroll area reports the click in its viewport's coordinates, so the viewport does the
    // mapping.
    menu->popup(editor->viewport()->mapToGlobal(pos));
}
