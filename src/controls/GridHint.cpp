#include "GridHint.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <algorithm>

namespace {
// Between the notice and the grid's edges.
constexpr int kMargin = 4;
} // namespace

GridHint::GridHint(QWidget* grid)
    : QLabel(grid)
{
    setObjectName(QStringLiteral("GridHint"));
    setWordWrap(true);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The tool tip's colours, which every style keeps readable.
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // The notice follows the grid's size.
    grid->installEventFilter(this);
}

void GridHint::showHint(const QString& text, int msecs)
{
    setText(text);
    place();
    show();
    raise();
    m_timer.start(msecs);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    emit hinted(text);
}

void GridHint::place()
{
    const QWidget* grid = parentWidget();
    const int width = std::max(0, grid->width() - 2 * kMargin);
    const int height = std::min(heightForWidth(width), grid->height());
    QRect at(kMargin, std::max(0, grid->height() - height - kMargin), width, height);
    // The current row stays in sight: over it, the notice goes to the top of the rows instead.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(grid)) {
        const QWidget* rows = view->viewport();
        QRect current = view->visualRect(view->currentIndex());
        current.moveTopLeft(rows->mapTo(grid, current.topLeft()));
        if (current.isValid() && at.intersects(QRect(0, current.top(), grid->width(), current.height())))
            at.moveTop(rows->mapTo(grid, QPoint(0, 0)).y() + kMargin);
    }
    setGeometry(at);
}

bool GridHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}
