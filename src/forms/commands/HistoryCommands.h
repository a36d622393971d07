#pragma once

#include "MemoVersions.h"

#include <QObject>
#include <vector>

class MemoWindow;

// A memo's history on the main window: "历史版本…" (Ctrl+Shift+H) posts a pending change of the
// current memo and lists its versions in the dialog "历史版本", the memo as it is first; the
// chosen one is restored through the memo view, as an edit the user made, so the values it
// replaces become a version of their own and the restore is undone the same way.
class HistoryCommands : public QObject {
    Q_OBJECT
public:
    explicit HistoryCommands(MemoWindow& window);

    // "历史版本…": the dialog for the current memo, modal over the window; with no current memo
    // only a hint.
    void showHistory();
    // The versions of the memo the dialog shows, the stored memo first (MemoVersionList).
    std::vector<MemoVersions::Version> versions() const;
    // Makes version's date, title, content and group the memo's, through the memo view (edit,
    // values, post). A memo the grid no longer shows afterwards is told of in a hint.
    void restore(const MemoVersions::Version& version);
    // This computer's id, whose versions the list names "本机".
    static QString computer();
    // The name of the group numbered group, or its number when no group has it.
    QString groupName(const FieldValue& group) const;

signals:
    // A short notice shown beside the grid, never a box.
    void hinted(const QString& text);

private:
    void hint(const QString& text);
    // Makes the memo of the dialog the memo view's current row; false when the view does not
    // show it.
    bool makeCurrent();

    MemoWindow& m_window;
    // The memo the dialog was opened for.
    qint64 m_rowid = -1;
};
