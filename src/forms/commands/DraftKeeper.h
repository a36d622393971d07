#pragma once

#include <QObject>
#include <QTimer>

class MemoWindow;

// Keeps the main window's pending memo change as a draft in the data file (DraftStore) about two
// seconds after the last keystroke, clears it once the change is posted or cancelled, and when the
// window is first shown offers back a draft that a crash left behind (default: restore), as a
// pending change of its memo. The draft is written straight to its own table, never through the
// memo view, so saving it is no post (the combined search does not mark again).
class DraftKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int quietMs = 2000;

    explicit DraftKeeper(MemoWindow& window);

    // Writes the draft now, if a change is pending (the timer's work).
    void saveNow();
    // Offers back a draft left in the file; the window's first showing runs it.
    void offerLeftDraft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void stateChanged();

    MemoWindow& m_window;
    QTimer m_timer;
    bool m_saved = false; // a draft of this run is in the file
    bool m_offered = false;
};
