#include "WorkProgress.h"

#include <QProgressDialog>
#include <algorithm>

namespace {

// The dialog's scale: byte counts do not fit its int range.
constexpr int kSteps = 1000;

} // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& label)
    : m_dialog(makeDialog(parent, QStringLiteral("Quorrin"), label, QStringLiteral("取消")))
{
    m_dialog->setRange(0, kSteps);
    m_dialog->setValue(0);
}

std::unique_ptr<QProgressDialog> WorkProgress::makeDialog(QWidget* parent, const QString& title,
                                                          const QString& label, const QString& cancelText)
{
    auto dialog = std::make_unique<QProgressDialog>(label, cancelText, 0, kSteps, parent);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(500);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return dialog;
}

void WorkProgress::setLabel(const QString& label)
{
    m_dialog->setLabelText(label);
}

bool WorkProgress::operator()(qint64 done, qint64 total) const
{
    if (total <= 0) {
        m_dialog->setRange(0, 0);
        m_dialog->setValue(0);
    } else {
        m_dialog->setRange(0, kSteps);
        // Shows the dialog once the work has lasted half a second, and lets "取消" be clicked.
        m_dialog->setValue(int(std::min<qint64>(done * kSteps / total, kSteps)));
    }
    return !m_dialog->wasCanceled();
}

bool WorkProgress::wasCanceled() const
{
    return m_dialog->wasCanceled();
}
