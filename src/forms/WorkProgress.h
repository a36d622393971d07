#pragma once

#include "BackupCopy.h"

#include <QProgressDialog>

// A progress dialog for work the user waits for: it shows once the work takes longer than half a
// second, and its "取消" asks the work to stop (the work then leaves nothing half-written).
class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& label);

    void setLabel(const QString& label);
    // Reports done of total; false once the user asked to stop.
    bool report(qint64 done, qint64 total);
    // For the data layer's copies.
    BackupCopy::Progress callback();
    bool wasCanceled() const { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};
