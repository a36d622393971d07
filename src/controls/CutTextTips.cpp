#include "CutTextTips.h"

#include "GridTextFit.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

CutTextTips::CutTextTips(QTableView* grid)
    : QObject(grid)
    , m_grid(grid)
{
    grid->viewport()->installEventFilter(this);
    grid->horizontalHeader()->viewport()->installEventFilter(this);
}

bool CutTextTips::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QHeaderView* header = m_grid->horizontalHeader();
    if (watched == m_grid->viewport()) {
        const QModelIndex index = m_grid->indexAt(help->pos());
        if (index.isValid() && GridTextFit::cellCut(m_grid, index)) {
            QToolTip::showText(help->globalPos(), GridTextFit::cellText(index), m_grid->viewport(),
                               m_grid->visualRect(index));
            return true;
        }
    } else if (watched == header->viewport()) {
        const int section = header->logicalIndexAt(help->pos());
        if (section >= 0 && GridTextFit::titleCut(header, section)) {
            const QRect place(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                              header->height());
            QToolTip::showText(help->globalPos(), GridTextFit::titleText(header, section), header->viewport(),
                               place);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
