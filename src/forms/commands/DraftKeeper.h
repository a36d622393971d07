#pragma once

#include "DraftStore.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class MemoWindow;

// Keeps the main window's pending memo change as a draft in the data file (DraftStore) about two
// seconds after the last keystroke, clears it once the change is posted or cancelled, and when the
// window is first shown offers back a draft that a crash left behind (default: restore), as a
// pending change of its memo. The draft is written straight to its own table, never through the
// memo view, so saving it is no post (the combined search does not mark again).
//
// When the program must end with a change the data file cannot take, the change is put where the
// next start finds it (keepUnwritten): into the file now under the data file's name, or else in an
// encrypted draft file of its own (DraftFile), which the next start offers back as well.
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int quietMs = 2000;

    explicit DraftKeeper(MemoWindow& window);

    // Writes the draft now, if a change is pending (the timer's work).
    void saveNow();
    // Offers back a draft left in the file, then the draft files kept for it; the window's first
    // showing runs it. A question the program's end takes away unanswered keeps its draft.
    void offerLeftDraft();
    // For an end no one can answer a box at, once the pending change could not be posted: when
    // another file is under the data file's name, the change goes into that file as after a
    // refused write (on its memo when that file holds the memo as the change found it, otherwise
    // as a new memo), posted, or kept as that file's draft; when that cannot be done, or the file
    // was removed, or the data file itself refused the change, it is kept in a draft file. Shows
    // no box and throws nothing: what fails goes to standard error.
    void keepUnwritten();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void stateChanged();
    // The pending change as the user sees it.
    DraftStore::Draft pendingDraft() const;
    // Writes the pending change as the data file's draft; throws DataError.
    void writeDraft();
    // Makes draft the pending change of its memo, or of a new memo when it was one or is gone.
    void restore(const DraftStore::Draft& draft);
    void offerKeptFiles();
    // Opens the file now under the data file's name with the pending change on it, and posts the
    // change there or keeps it there as the draft; false when the change is still to be kept.
    bool intoReplacingFile();
    // Removes the draft files holding earlier states of the pending change (but keep).
    void dropKeptFiles(const QString& keep = {});

    MemoWindow& m_window;
    QTimer m_timer;
    bool m_saved = false; // a draft of this run is in the file
    bool m_offered = false;
    // Draft files holding the pending change (kept by this run, or restored from and not yet
    // written as the data file's draft), removed once the change is posted or cancelled.
    QStringList m_kept;
};
