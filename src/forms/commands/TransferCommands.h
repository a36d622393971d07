#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class MemoWindow;

// Export and import from the main window's right-click menus: "导出显示的备忘…" writes the memos
// the grid shows (group, search and date view, in the grid's order), "导出全部备忘…" every memo in
// stored order, to CSV, Markdown or plain text as the file's ending (or the dialog's filter) says;
// "导入…" reads one CSV file or any number of text files, shows what it will add, and adds it in
// one transaction, after which the window shows the new memos.
class TransferCommands : public QObject {
    Q_OBJECT
public:
    explicit TransferCommands(MemoWindow& window);

    void exportShown();
    void exportAll();
    void importMemos();

private:
    void exportMemos(bool shownOnly);
    // Where the file dialogs open: the folder the user was in last during this run, else the
    // documents folder.
    QString startFolder() const;
    // The views read the file again, so new groups and memos show; the current position stays.
    void reopenViews();

    MemoWindow& m_window;
    QString m_folder;
};
