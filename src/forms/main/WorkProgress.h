#pragma once

#include <QString>
#include <memory>

class QWidget;

// A progress dialog for work the user waits for: it opens once the work has lasted half a second,
// at one of the work's reports, and its "取消" asks the work to stop (the work then leaves nothing
// half-written). Work that ends sooner opens nothing, not later either: no timer is left to open
// the dialog in the event loop of whatever comes next (the box saying the work is done). It is
// handed to the work as its progress callback; copies share the one dialog, which closes with the
// last of them. It opens over the window that asked, or the dialog open above it (BoxOwner).
class WorkProgress {
public:
    WorkProgress(QWidget* window, const QString& label);
    // Captioned title; without cancelText it has no "取消".
    WorkProgress(QWidget* window, const QString& title, const QString& label, const QString& cancelText);

    void setLabel(const QString& label);
    // Reports done of total (an unknown total shows a busy bar); false once the user asked to stop.
    bool operator()(qint64 done, qint64 total) const;
    bool wasCanceled() const;

    // How long work runs before its dialog opens, in milliseconds; tests shorten it.
    static inline int quietMs = 500;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
