#pragma once

#include <QObject>

class QAction;
class QPlainTextEdit;
class QWidget;

// The commands kept off the window's rows of buttons: backups, the trash, a memo's history, export,
// import, and merging another copy of the data file. They sit in the memo grid's right-click menu (below its
// date views) and in the content editor's (below its editing commands), each with its shortcut shown; the
// shortcuts work anywhere in the window, except "撤销删除", whose Ctrl+Z belongs to the grid (in the editor
// it undoes typing). Above them the grid's menu carries the keyboard's ways to what otherwise needs the
// mouse: the two sorts of a column title click, adding a memo N days ahead (a click on "天数"), and the
// search box and the group selector; their shortcuts too work anywhere in the window.
class MemoCommands : public QObject {
    Q_OBJECT
public:
    MemoCommands(QWidget* window, QWidget* grid, QPlainTextEdit* editor);

    QAction* sortByDate;
    QAction* sortByTitle;
    // Its text names the day offset, which the window keeps in step with its spinner.
    QAction* addDaysAhead;
    QAction* findText;
    QAction* chooseGroup;

    QAction* undoDelete;
    QAction* trash;
    // The current memo's earlier versions (HistoryCommands).
    QAction* history;
    QAction* backups;
    QAction* exportShown;
    QAction* exportAll;
    QAction* importMemos;
    // Another copy of the data file merged into this one (TransferCommands).
    QAction* mergeFile;

private:
    QList<QAction*> all() const;
    void showEditorMenu(QPlainTextEdit* editor, const QPoint& pos);
};
