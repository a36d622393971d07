#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

class QWidget;

// The progress a window shows while an operation waits for the memo contents still being read
// in the background (TableView::ensureContentsLoaded): nothing for the first half second, then a
// modal progress box over the window until the reading is done.
class ContentWaitProgress {
public:
    explicit ContentWaitProgress(QWidget* window);

    void operator()(int done, int total);

private:
    struct State {
        QPointer<QWidget> window;
        QElapsedTimer waiting;
        std::unique_ptr<QProgressDialog> box;
    };
    std::shared_ptr<State> m_state;
};
