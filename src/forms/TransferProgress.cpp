#include "TransferProgress.h"

#include <QProgressDialog>

TransferProgress::TransferProgress(QWidget* parent, const QString& label)
    : m_dialog(std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, 0, parent))
{
    m_dialog->setWindowTitle(QStringLiteral("Quorrin"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
}

TransferProgress::~TransferProgress()
{
    m_dialog->close();
}

bool TransferProgress::operator()(qsizetype done, qsizetype total)
{
    m_dialog->setMaximum(int(total));
    // Shows the dialog once the work has lasted its minimum duration, and lets "取消" be clicked.
    m_dialog->setValue(int(done));
    return !m_dialog->wasCanceled();
}

bool TransferProgress::wasCancelled() const
{
    return m_dialog->wasCanceled();
}
