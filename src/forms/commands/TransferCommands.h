#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class BothSidesMarks;
class FileKey;
class MemoWindow;

// Export and import from the main window's right-click menus: "导出显示的备忘…" writes the memos
// the grid shows (group, search and date view, in the grid's order), "导出全部备忘…" every memo in
// stored order, to CSV, Markdown or plain text as the file's ending (or the dialog's filter) says;
// "导入…" reads one CSV file or any number of text files, shows what it will add, and adds it in
// one transaction, after which the window shows the new memos. "合并数据文件…" merges another copy
// of the data file into this one (MemoMerge), opened with this file's key, the built-in one or the
// password the user gives, and never written; one line beside the grid says what came in, and the
// memos changed on both sides are marked (BothSidesMarks).
class TransferCommands : public QObject {
    Q_OBJECT
public:
    TransferCommands(MemoWindow& window, BothSidesMarks& marks);

    void exportShown();
    void exportAll();
    void importMemos();
    void mergeFile();

private:
    void exportMemos(bool shownOnly);
    // Where the file dialogs open: the folder the user was in last during this run, else the
    // documents folder.
    QString startFolder() const;
    // The views read the file again, so new groups and memos show; the current position stays.
    void reopenViews();
    // The key the copy at path opens with: this file's, the built-in one, else the one of the
    // password the user is asked for; false when the user gave up.
    bool keyOf(const QString& path, FileKey& key);

    MemoWindow& m_window;
    BothSidesMarks& m_marks;
    QString m_folder;
};
