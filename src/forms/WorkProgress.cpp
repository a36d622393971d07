/*
 * Shows work as thousandths on a cancellable bar, whatever the unit of the counts.
 */
#include "WorkProgress.h"

WorkProgress::WorkProgress(QWidget* parent, const QString& label)
    : m_dialog(label, QStringLiteral("取消"), 0, 1000, parent)
{
    m_dialog.setWindowTitle(QStringLiteral("Quorrin"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

void WorkProgress::setLabel(const QString& label)
{
    m_dialog.setLabelText(label);
}

bool WorkProgress::report(qint64 done, qint64 total)
{
    // 3 of 4 gives 750; 4 of 4 is held at 999, below the maximum. A total of 0 leaves the bar
    // alone and avoids dividing by zero.
    if (total > 0)
        m_dialog.setValue(int(std::min<qint64>(done * 1000 / total, 999)));
    return !m_dialog.wasCanceled();
}

BackupCopy::Progress WorkProgress::callback()
{
    // Captures this, so the callback must not outlive the object.
    return [this](qint64 done, qint64 total) {
        return report(done, total);
    };
}
