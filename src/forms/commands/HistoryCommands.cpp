/*
 * Lets the user look back through one memo's versions and put one of them back. The menu action
 * leads to showHistory, which fixes the memo's row id in m_rowid and then runs a modal dialog; the
 * dialog is handed this object to work with. versions and restore both go by m_rowid, so it has to
 * be set before the dialog is built.
 */
#include "HistoryCommands.h"

#include "BoxOwner.h"
#include "ComputerId.h"
#include "DataError.h"
#include "GridHint.h"
#include "Guarded.h"
#include "HistoryDialog.h"
#include "MemoCommands.h"
#include "MemoSession.h"
#include "MemoVersionList.h"
#include "MemoWindow.h"
#include "Schema.h"
#include "TableView.h"

#include <QAction>
#include <QWidget>

HistoryCommands::HistoryCommands(MemoWindow& window)
    : QObject(&window.widget())
    , m_window(window)
{
    connect(window.memoCommands().history, &QAction::triggered, this,
            guard(this, &HistoryCommands::showHistory));
}

QString HistoryCommands::computer()
{
    return ComputerId::get();
}

void HistoryCommands::hint(const QString& text)
{
    emit hinted(text);
    m_window.gridHint().showHint(text);
}

void HistoryCommands::showHistory()
{
    // A change being typed is a version of its own once written: it is written first.
    m_window.postPendingMemo();
    TableView& memos = m_window.session().memos();
    if (!memos.isOpen() || memos.isEmpty() || memos.currentRow() < 0) {
        hint(QStringLiteral("没有当前备忘，无法查看历史版本"));
        return;
    }
    m_rowid = memos.rowIdAt(memos.currentRow());
    HistoryDialog dialog(*this, BoxOwner::of(&m_window.widget()));
    dialog.exec();
}

std::vector<MemoVersions::Version> HistoryCommands::versions() const
{
    return MemoVersionList::of(m_window.session().connection().database(), m_rowid);
}

bool HistoryCommands::makeCurrent()
{
    TableView& memos = m_window.session().memos();
    if (memos.currentRow() >= 0 && memos.rowIdAt(memos.currentRow()) == m_rowid)
        return true;
    for (int row = 0; row < memos.recordCount(); ++row)
        if (memos.rowIdAt(row) == m_rowid) {
            // moveTo counts from 1 and rowIdAt from 0: a memo found at row 0 needs moveTo(1).
            memos.moveTo(row + 1);
            return true;
        }
    return false;
}

void HistoryCommands::restore(const MemoVersions::Version& version)
{
    TableView& memos = m_window.session().memos();
    memos.checkBrowseMode();
    // Tested before edit, so a memo outside the view is refused with none of its values touched.
    if (!makeCurrent())
        throw DataError(QStringLiteral("这条备忘已不在当前显示的备忘中，不能恢复它的版本。"));
    memos.edit();
    // A value or post that fails cancels the edit, so the view is not left with half a version
    // filled in; the error still goes on up.
    try {
        memos.setValue(memos.fieldIndex(Schema::memoDate), version.date);
        memos.setValue(memos.fieldIndex(Schema::memoTitle), version.title);
        memos.setValue(memos.fieldIndex(Schema::memoContent), version.content);
        memos.setValue(memos.fieldIndex(Schema::memoGroup), version.group);
        memos.post();
    } catch (...) {
        memos.cancel();
        throw;
    }
    // Restoring a version of group 2 while group 1 is shown can take the memo out of the view,
    // leaving another row current, or none.
    if (memos.currentRow() < 0 || memos.rowIdAt(memos.currentRow()) != m_rowid)
        hint(QStringLiteral("已恢复，但当前显示的分组或搜索中看不到它"));
}

QString HistoryCommands::groupName(const FieldValue& group) const
{
    TableView& groups = m_window.session().groups();
    const int number = groups.fieldIndex(Schema::groupNumber);
    const int name = groups.fieldIndex(Schema::groupName);
    // The first group with the number wins. With no match, 7 gives "分组 7" and null gives "无".
    for (int row = 0; row < groups.recordCount(); ++row)
        if (groups.valueAt(row, number) == group)
            return groups.valueAt(row, name).toString();
    return group.isNull() ? QStringLiteral("无") : QStringLiteral("分组 %1").arg(group.toString());
}
