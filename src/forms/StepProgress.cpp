/*
 * Drives a cancellable dialog from a callable; copies of the object share the one dialog, so a
 * cancel is seen through each of them.
 */
#include "StepProgress.h"

#include <QProgressDialog>

StepProgress::StepProgress(QWidget* parent, const QString& label)
    : m_dialog(std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 0, parent))
{
    m_dialog->setWindowTitle(QStringLiteral("Quorrin"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    // Reaching the maximum must neither hide nor reset the dialog, as more steps may follow.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
}

StepProgress::~StepProgress() = default;

bool StepProgress::operator()(int done, int total)
{
    if (m_dialog->maximum() != total)
        m_dialog->setMaximum(total);
    // A window-modal dialog takes the user's clicks while it is set.
    m_dialog->setValue(done);
    return !m_dialog->wasCanceled();
}
