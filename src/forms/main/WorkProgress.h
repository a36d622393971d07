#pragma once

#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// A progress dialog for work the user waits for: it shows once the work takes longer than half a
// second, and its "取消" asks the work to stop (the work then leaves nothing half-written). It is
// handed to the work as its progress callback; copies share the one dialog.
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& label);

    void setLabel(const QString& label);
    // Reports done of total (an unknown total shows a busy bar); false once the user asked to stop.
    bool operator()(qint64 done, qint64 total) const;
    bool wasCanceled() const;

    // A window-modal progress dialog that shows after half a second and stays until it is
    // destroyed; without cancelText it has no "取消".
    static std::unique_ptr<QProgressDialog> makeDialog(QWidget* parent, const QString& title,
                                                       const QString& label, const QString& cancelText);

private:
    std::shared_ptr<QProgressDialog> m_dialog;
};
