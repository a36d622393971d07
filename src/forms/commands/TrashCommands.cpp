/*
 * Keeps deleted memos recoverable and connects the window's undo and trash actions to that store.
 * The constructor hands the session's memo view a callback that files a memo in the trash, so
 * deletes made through the view feed what is later listed and undone here. Undo looks up the
 * newest entry and goes through the same restore as the trash dialog. Stamping and purging both
 * read the time from one clock, so ages are measured consistently.
 */
#include "TrashCommands.h"

#include "GridHint.h"
#include "Guarded.h"
#include "MemoCommands.h"
#include "MemoHistory.h"
#include "MemoSession.h"
#include "MemoTrash.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "TableView.h"
#include "Unit_hshzh.h"
#include "WorkProgress.h"

#include <QAction>
#include <QWidget>

namespace {
// From this many entries on, an operation reports its progress.
constexpr int kStepsWorthProgress = 200;
} // namespace

TrashCommands::TrashCommands(MemoWindow& window)
    : QObject(&window.widget())
    , m_window(window)
{
    // The time is read inside the callback, so each delete gets its own stamp and not the moment
    // this object was built.
    window.session().memos().setDeleteKeeper(
        [this](Database& db, qint64 memo) { MemoTrash::keep(db, memo, now()); });
    connect(window.memoCommands().undoDelete, &QAction::triggered, this,
            guard(this, &TrashCommands::undoDelete));
    connect(window.memoCommands().trash, &QAction::triggered, this, guard(this, &TrashCommands::showTrash));
}

QDateTime TrashCommands::now() const
{
    return QDateTime(m_window.currentDate(), QTime::currentTime());
}

MemoTrash TrashCommands::trash() const
{
    // Built afresh for each call from the session's current connection, so no trash object is held
    // between operations.
    return MemoTrash(m_window.session().connection(), &m_window.session().history());
}

std::optional<qint64> TrashCommands::fallbackGroup() const
{
    if (m_window.showsAll())
        return std::nullopt;
    return m_window.selectedGroup();
}

void TrashCommands::hint(const QString& text)
{
    emit hinted(text);
    m_window.gridHint().showHint(text);
}

void TrashCommands::undoDelete()
{
    const std::optional<qint64> last = trash().newest();
    if (!last) {
        hint(QStringLiteral("没有可撤销的删除"));
        return;
    }
    restore({*last});
}

int TrashCommands::restore(const std::vector<qint64>& ids)
{
    TableView& memos = m_window.session().memos();
    // A change being typed is written first: the restore is a write of its own.
    memos.checkBrowseMode();
    std::vector<qint64> restored;
    // The count decides the form: 199 entries run without a progress dialog, 200 with one.
    if (int(ids.size()) >= kStepsWorthProgress)
        restored = trash().restore(ids, fallbackGroup(),
                                   WorkProgress(&m_window.widget(), QStringLiteral("正在恢复备忘…")));
    else
        restored = trash().restore(ids, fallbackGroup());
    if (restored.empty())
        return 0;
    // The entries are already restored here; a false result changes only the hint, not the
    // returned count.
    if (!memos.adoptRows(restored))
        hint(restored.size() == 1 ? QStringLiteral("已恢复，但当前显示的分组或搜索中看不到它")
                                  : QStringLiteral("已恢复 %1 条备忘，但当前显示的分组或搜索中看不到它们")
                                        .arg(restored.size()));
    return int(restored.size());
}

bool TrashCommands::removeForGood(const std::vector<qint64>& ids)
{
    // An empty list returns before the question is asked.
    if (ids.empty() || !MessagePresenter::instance().destructive(
                           QStringLiteral("永久删除选中的 %1 条备忘？删除后无法恢复。").arg(ids.size())))
        return false;
    if (int(ids.size()) >= kStepsWorthProgress)
        return trash().remove(ids, WorkProgress(&m_window.widget(), QStringLiteral("正在永久删除…")));
    return trash().remove(ids);
}

void TrashCommands::purgeOld()
{
    trash().purge(now());
}

void TrashCommands::showTrash()
{
    // The dialog frees itself when it closes.
    (new TForm_hshzh(*this, &m_window.widget()))->exec();
}
