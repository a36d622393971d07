#include "WorkProgress.h"

#include "BoxOwner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>

namespace {

// The dialog's scale: byte counts do not fit its int range.
constexpr int kSteps = 1000;

} // namespace

struct WorkProgress::State {
    QPointer<QWidget> window;
    QString title;
    QString label;
    QString cancelText;
    QElapsedTimer running;
    // Made when it opens, as a child of its owner, which may go first.
    QPointer<QProgressDialog> dialog;

    ~State() { delete dialog.data(); }
};

WorkProgress::WorkProgress(QWidget* window, const QString& label)
    : WorkProgress(window, QStringLiteral("Quorrin"), label, QStringLiteral("取消"))
{
}

WorkProgress::WorkProgress(QWidget* window, const QString& title, const QString& label,
                           const QString& cancelText)
    : m_state(std::make_shared<State>())
{
    m_state->window = window;
    m_state->title = title;
    m_state->label = label;
    m_state->cancelText = cancelText;
    m_state->running.start();
}

void WorkProgress::setLabel(const QString& label)
{
    m_state->label = label;
    if (m_state->dialog)
        m_state->dialog->setLabelText(label);
}

bool WorkProgress::operator()(qint64 done, qint64 total) const
{
    State& s = *m_state;
    if (!s.dialog) {
        // Nor does it open to say the work is done.
        if (s.running.elapsed() < quietMs || (total > 0 && done >= total))
            return true;
        s.dialog = new QProgressDialog(s.label, s.cancelText, 0, kSteps, BoxOwner::of(s.window));
        s.dialog->setWindowTitle(s.title);
        s.dialog->setWindowModality(Qt::WindowModal);
        s.dialog->setAutoClose(false);
        s.dialog->setAutoReset(false);
        // The work has waited long enough: the dialog opens now, not from a timer of its own.
        s.dialog->setMinimumDuration(0);
        s.dialog->show();
    }
    if (s.dialog->wasCanceled())
        return false;
    if (total <= 0) {
        s.dialog->setRange(0, 0);
        s.dialog->setValue(0);
    } else {
        s.dialog->setRange(0, kSteps);
        s.dialog->setValue(int(std::min<qint64>(done * kSteps / total, kSteps)));
    }
    // Paints the dialog and lets "取消" be clicked; the dialog is modal, so nothing else can be
    // started meanwhile. (Its setValue does the same once the value moves.)
    QCoreApplication::processEvents();
    return !s.dialog->wasCanceled();
}

bool WorkProgress::wasCanceled() const
{
    return m_state->dialog && m_state->dialog->wasCanceled();
}
