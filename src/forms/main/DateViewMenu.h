#pragma once

#include "DateRange.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class QAction;
class QActionGroup;
class QWidget;

// The memo grid's date views, chosen in its right-click menu: every date ("全部日期", the choice
// at every start), today, the seven days from today on or back to today, or this month. A view
// narrows the grid on top of the group and the search.
class DateViewMenu : public QObject {
    Q_OBJECT
public:
    enum class View { All, Today, Next7Days, Past7Days, ThisMonth };

    // Adds the views to widget's right-click menu, "全部日期" chosen.
    explicit DateViewMenu(QWidget* widget);

    View view() const { return m_view; }
    // The days view keeps, counted from today; every day for View::All.
    static DateRange range(View view, QDate today);
    // What the 日期 column title shows after the field name: "·今天" and so on, nothing for all.
    static QString titleSuffix(View view);
    // The title of field's column (the 日期 column) in view under the sort spec: the field name, the
    // view's suffix and the sort mark, as "日期·未来7天 ▲".
    static QString columnTitle(const QString& field, const QString& spec, View view);
    // Every title field's column can show, in any view and under any sort.
    static QStringList columnTitles(const QString& field);
    static QString menuText(View view);

signals:
    // The user chose a view (also the one already chosen).
    void chosen();

private:
    View m_view = View::All;
    QActionGroup* m_group;
};
