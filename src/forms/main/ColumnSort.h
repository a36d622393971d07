#pragma once

#include <QString>
#include <QStringList>

// Sorting the memo grid by a click on a column title, and the triangle that shows the sort in
// the title. Only the four specs "日期 ASC", "日期 DESC", "标题 ASC" and "标题 DESC" carry a mark;
// any other spec (several fields, another spelling) sorts the view but shows none.
class ColumnSort {
public:
    // The spec after a click on the title of field: ascending, unless the view is already sorted
    // ascending by exactly that field, then descending.
    static QString afterClick(const QString& currentSpec, const QString& field);
    // The title of field's column under spec: the field name, with " ▲" or " ▼" when spec is
    // exactly that field ascending or descending.
    static QString title(const QString& field, const QString& spec);
    // Every title field's column can show: plain, ascending and descending.
    static QStringList titles(const QString& field);
};
