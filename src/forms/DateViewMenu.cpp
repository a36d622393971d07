/*
 * Gives a widget a context menu of date views and turns the chosen view into a date range, a title
 * suffix and a menu text. Choosing an entry stores the view and then emits chosen(); the three
 * translating functions depend only on their arguments.
 */
#include "DateViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>

namespace {

constexpr DateViewMenu::View kViews[] = {DateViewMenu::View::Today, DateViewMenu::View::Next7Days,
                                         DateViewMenu::View::Past7Days, DateViewMenu::View::ThisMonth,
                                         DateViewMenu::View::All};

} // namespace

DateViewMenu::DateViewMenu(QWidget* widget)
    : QObject(widget)
    , m_group(new QActionGroup(this))
{
    widget->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const View view : kViews) {
        // The group owns the actions and is exclusive by default, so checking one view unchecks
        // the previous one.
        auto* action = new QAction(menuText(view), m_group);
        action->setCheckable(true);
        // setChecked() does not emit triggered(), so this initial check does not announce a
        // choice.
        action->setChecked(view == View::All);
        connect(action, &QAction::triggered, this, [this, view] {
            // Stored before the signal, so a listener that asks for the view gets the new one.
            m_view = view;
            emit chosen();
        });
        widget->addAction(action);
    }
}

DateRange DateViewMenu::range(View view, QDate today)
{
    switch (view) {
    case View::All:
        return {};
    case View::Today:
        return {today, today};
    case View::Next7Days:
        // Both ends count, so 6 days are added to make 7: from 10 May the range is 10 to 16 May.
        return {today, today.addDays(6)};
    case View::Past7Days:
        return {today.addDays(-6), today};
    case View::ThisMonth:
        // The last day follows the month's length, such as 29 in February 2024.
        return {QDate(today.year(), today.month(), 1),
                QDate(today.year(), today.month(), today.daysInMonth())};
    }
    return {};
}

QString DateViewMenu::titleSuffix(View view)
{
    switch (view) {
    case View::All:
        return {};
    case View::Today:
        return QStringLiteral("·今天");
    case View::Next7Days:
        return QStringLiteral("·未来7天");
    case View::Past7Days:
        return QStringLiteral("·过去7天");
    case View::ThisMonth:
        return QStringLiteral("·本月");
    }
    return {};
}

QString DateViewMenu::menuText(View view)
{
    switch (view) {
    case View::All:
        return QStringLiteral("全部日期");
    case View::Today:
        return QStringLiteral("只看今天");
    case View::Next7Days:
        return QStringLiteral("未来 7 天");
    case View::Past7Days:
        return QStringLiteral("过去 7 天");
    case View::ThisMonth:
        return QStringLiteral("本月");
    }
    return {};
}
