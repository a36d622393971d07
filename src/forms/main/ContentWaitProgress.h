#pragma once

#include "WorkProgress.h"

#include <QPointer>
#include <memory>
#include <optional>

class QWidget;

// The progress a window shows while an operation waits for the memo contents still being read
// in the background (TableView::ensureContentsLoaded): nothing for the first half second, then a
// modal progress box over the window until the reading is done. Each wait starts afresh.
class ContentWaitProgress {
public:
    explicit ContentWaitProgress(QWidget* window);

    void operator()(int done, int total);

private:
    struct State {
        QPointer<QWidget> window;
        // The wait under way, if any.
        std::optional<WorkProgress> wait;
    };
    std::shared_ptr<State> m_state;
};
