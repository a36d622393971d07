#pragma once

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// The progress of a long export or import: a window-modal dialog with "取消" that shows only once
// the work has taken half a second. Handed to the work as its progress callback; it answers false
// once the user has cancelled, and the work then leaves nothing half-written.
class TransferProgress {
public:
    TransferProgress(QWidget* parent, const QString& label);
    ~TransferProgress();

    bool operator()(qsizetype done, qsizetype total);
    bool wasCancelled() const;

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
