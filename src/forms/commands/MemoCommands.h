#pragma once

#include <QObject>

class QAction;
class QPlainTextEdit;
class QWidget;

// The commands kept off the window's rows of buttons: backups, the trash, export and import. They
// sit in the memo grid's right-click menu (below its date views) and in the content editor's
// (below its editing commands), each with its shortcut shown; the shortcuts work anywhere in the
// window, except "撤销删除", whose Ctrl+Z belongs to the grid (in the editor it undoes typing).
class MemoCommands : public QObject {
    Q_OBJECT
public:
    MemoCommands(QWidget* window, QWidget* grid, QPlainTextEdit* editor);

    QAction* undoDelete;
    QAction* trash;
    QAction* backups;
    QAction* exportShown;
    QAction* exportAll;
    QAction* importMemos;

private:
    QList<QAction*> all() const;
    void showEditorMenu(QPlainTextEdit* editor, const QPoint& pos);
};
