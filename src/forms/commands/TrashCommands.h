#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>
#include <vector>

class MemoTrash;
class MemoWindow;

// The trash on the main window: every delete of a memo ("删除", Ctrl+Delete in the grid) keeps
// the memo in the data file's trash (MemoTrash) in the delete's own transaction; "撤销删除" puts
// the newest one back, "回收站…" lists them all to restore or remove for good, and compaction
// first empties what was deleted longer ago than the trash keeps.
class TrashCommands : public QObject {
    Q_OBJECT
public:
    explicit TrashCommands(MemoWindow& window);

    // "撤销删除": the memo deleted last goes back, made the current row when it is shown; with
    // nothing to undo, only a hint.
    void undoDelete();
    // "回收站…": the trash dialog, modal.
    void showTrash();
    // Puts the entries back into the memo view: each into its group, or into the shown group when
    // its own no longer exists; the last one shown becomes the current row. A progress dialog
    // shows when it takes long; cancelled, nothing is restored. Returns how many were restored.
    int restore(const std::vector<qint64>& ids);
    // Removes entries for good, after the user's yes; false when the user said no or cancelled.
    bool removeForGood(const std::vector<qint64>& ids);
    // Empties what was deleted more than the trash's days ago (compaction runs it first).
    void purgeOld();

    // The time a delete is stamped with: the window's today, at the present time of day, so a
    // test that sets the window's clock sets the trash's too.
    QDateTime now() const;
    MemoTrash trash() const;

signals:
    // A short notice shown beside the grid, never a box: nothing to undo, or where a restored memo
    // went when the grid does not show it.
    void hinted(const QString& text);

private:
    void hint(const QString& text);
    // Where a restored memo whose group is gone goes: the shown group, unless all are shown.
    std::optional<qint64> fallbackGroup() const;

    MemoWindow& m_window;
};
