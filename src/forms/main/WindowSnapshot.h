#pragma once

#include "FieldValue.h"
#include "MemoLocator.h"
#include "PendingRow.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QWidget;
class TForm_qrn;

// What the main window shows, taken from the data file still open under it before the window reads
// another file in its place (one a sync engine put there, or the file after a merge), and put back
// on that file: the group, the search, the order and the current memo (found again by identity),
// the grid's scroll, the editor's caret and the focus, and the text being typed. That text is put on
// the same memo as a change made on this computer: when the other file changed the memo too, the
// change is written at once (the other text kept as a version) and the memo is marked as changed on
// both sides; when the other file deleted it, the memo comes back with the change.
class WindowSnapshot {
public:
    // Takes the pending memo change out of the memo view; the file is only read.
    explicit WindowSnapshot(TForm_qrn& window);

    // Puts it back on the views, open on the file now under the window. Returns the number of memos
    // whose text being typed met a change made elsewhere.
    int putBack();

private:
    void putSettingsBack();
    void putCurrentBack();
    int putPendingBack();
    void putPlacesBack();
    qint64 rowidNow(const MemoLocator::Key& key, qint64 rowid) const;

    TForm_qrn& m_window;
    // The view settings the window shows: its group, search and order, not yet written.
    std::vector<std::pair<int, FieldValue>> m_settings;
    MemoLocator::Key m_current;
    qint64 m_currentRowid = 0;
    std::optional<PendingRow> m_pending;
    MemoLocator::Key m_pendingKey;
    int m_gridScroll = 0;
    int m_cursor = 0;
    int m_anchor = 0;
    int m_editorScroll = 0;
    QPointer<QWidget> m_focus;
};
