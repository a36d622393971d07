#include "WindowSnapshot.h"

#include "BothSidesMarks.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "Database.h"
#include "Filter.h"
#include "Schema.h"
#include "TableView.h"
#include "Unit_qrn.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace {

// The settings the window shows and has not necessarily written: the group, the search, the order
// and the day offset. The rest (the font, the check boxes) the window keeps showing as it is.
const QStringList& shownSettings()
{
    static const QStringList fields = {Schema::settingsGroup, Schema::settingsSearchField,
                                       Schema::settingsSearchText, Schema::settingsSort, Schema::settingsDay};
    return fields;
}

} // namespace

WindowSnapshot::WindowSnapshot(TForm_qrn& window)
    : m_window(window)
{
    TableView& settings = *window.ADOTable_chshh;
    if (settings.isOpen() && !settings.isEmpty())
        for (const QString& name : shownSettings())
            if (const int field = settings.fieldIndex(name); field >= 0)
                m_settings.emplace_back(field, settings.value(field));
    TableView& memos = *window.ADOTable_qrn;
    Database& db = window.session().connection().database();
    if (memos.isOpen() && memos.currentRow() >= 0) {
        m_currentRowid = memos.rowIdAt(memos.currentRow());
        m_current = MemoLocator::of(db, m_currentRowid);
    }
    m_pending = PendingRow::take(memos);
    if (m_pending && !m_pending->isNew())
        m_pendingKey = MemoLocator::of(db, m_pending->rowId());
    m_gridScroll = window.DBGrid_bg->verticalScrollBar()->value();
    const QTextCursor cursor = window.DBMemo_nr->textCursor();
    m_cursor = cursor.position();
    m_anchor = cursor.anchor();
    m_editorScroll = window.DBMemo_nr->verticalScrollBar()->value();
    m_focus = QApplication::focusWidget();
}

int WindowSnapshot::putBack()
{
    putSettingsBack();
    putCurrentBack();
    const int metElsewhere = putPendingBack();
    putPlacesBack();
    return metElsewhere;
}

void WindowSnapshot::putSettingsBack()
{
    TableView& settings = *m_window.ADOTable_chshh;
    if (!settings.isOpen() || settings.isEmpty())
        return;
    for (const auto& [field, value] : m_settings)
        if (!(settings.value(field) == value)) {
            // Pending, as the window's own choices are until it saves them: nothing is written.
            settings.edit();
            settings.setValue(field, value);
        }
    // The memo view kept its filter, dates and order across the reopen; a group the other file no
    // longer has falls back as a deleted one does, and a combined search marks the new file's memos.
    if (m_window.DBLookupComboBox_fz->currentIndex() < 0)
        m_window.DBLookupComboBox_fzClick();
    else if (m_window.ADOTable_qrn->filter() == Filter::marked())
        m_window.shaixuan();
}

qint64 WindowSnapshot::rowidNow(const MemoLocator::Key& key, qint64 rowid) const
{
    return MemoLocator::find(m_window.session().connection().database(), key, rowid);
}

void WindowSnapshot::putCurrentBack()
{
    TableView& memos = *m_window.ADOTable_qrn;
    const qint64 rowid = rowidNow(m_current, m_currentRowid);
    if (rowid == 0)
        return;
    for (int row = 0; row < memos.recordCount(); ++row)
        if (memos.rowIdAt(row) == rowid) {
            memos.moveTo(row + 1);
            return;
        }
}

int WindowSnapshot::putPendingBack()
{
    if (!m_pending)
        return 0;
    TableView& memos = *m_window.ADOTable_qrn;
    Database& db = m_window.session().connection().database();
    const qint64 target = m_pending->isNew() ? 0 : rowidNow(m_pendingKey, m_pending->rowId());
    const bool onSameMemo = m_pending->restoreAt(memos, target);
    if (m_pending->isNew() || !m_pendingKey.known())
        return 0;
    if (!onSameMemo && target == 0) {
        // Deleted on the other computer while typed at here: the memo stays, with the change.
        memos.post();
        MemoLocator::takeIdentity(db, memos.rowIdAt(memos.currentRow()), m_pendingKey.identity);
        return 0;
    }
    if (!onSameMemo || MemoLocator::of(db, target).version == m_pendingKey.version)
        return 0;
    // Changed there too: this computer's change is the newer one and is written now; what the other
    // computer wrote stays among the memo's versions, and the mark tells the user.
    memos.post();
    MemoLocator::markChangedOnBoth(db, m_pendingKey.identity);
    return 1;
}

void WindowSnapshot::putPlacesBack()
{
    m_window.DBGrid_bg->verticalScrollBar()->setValue(m_gridScroll);
    DBMemo& editor = *m_window.DBMemo_nr;
    QTextCursor cursor = editor.textCursor();
    const int end = editor.document()->characterCount() - 1;
    cursor.setPosition(std::min(m_anchor, end));
    cursor.setPosition(std::min(m_cursor, end), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    editor.verticalScrollBar()->setValue(m_editorScroll);
    if (m_focus)
        m_focus->setFocus();
}
