#include "GridTextFit.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <cmath>

namespace {

// The item views' text margin on either side of a cell's text, as the styles lay it out.
int textMargin(const QTableView* grid)
{
    return grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
}

// The text is laid out at fractional widths and elided when wider than its room: rounded up, so
// a text measured to fit is never cut by a fraction of a pixel.
int textWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

int GridTextFit::cellWidth(const QTableView* grid, const QString& text, const QFont& font)
{
    // A cell's rectangle leaves out the grid line on its right.
    return textWidth(text, font) + 2 * textMargin(grid) + (grid->showGrid() ? 1 : 0);
}

int GridTextFit::titleWidth(const QHeaderView* header, const QString& title)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = header->orientation();
    option.text = title;
    option.fontMetrics = header->fontMetrics();
    const QSize size = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
    // The label's room is the section less the header margins, which the size above adds.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
    return std::max(size.width(), textWidth(title, header->font()) + margins);
}

bool GridTextFit::cellCut(const QTableView* grid, const QModelIndex& index)
{
    const QString text = cellText(index);
    return !text.isEmpty() &&
           cellWidth(grid, text, cellFont(grid, index)) > grid->columnWidth(index.column());
}

bool GridTextFit::titleCut(const QHeaderView* header, int section)
{
    const QString title = titleText(header, section);
    return !title.isEmpty() && titleWidth(header, title) > header->sectionSize(section);
}

QString GridTextFit::cellText(const QModelIndex& index)
{
    return index.data(Qt::DisplayRole).toString();
}

QFont GridTextFit::cellFont(const QTableView* grid, const QModelIndex& index)
{
    // A row's own font (today's bold) sets only what it changes; the rest is the grid's.
    const QVariant own = index.data(Qt::FontRole);
    return own.isValid() ? own.value<QFont>().resolve(grid->font()) : grid->font();
}

QString GridTextFit::titleText(const QHeaderView* header, int section)
{
    if (!header->model() || section < 0)
        return {};
    return header->model()->headerData(section, header->orientation(), Qt::DisplayRole).toString();
}
