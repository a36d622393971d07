/*
 * Keeps each date view's menu text and title suffix in one table, from which the menu actions and
 * the column titles are built. Choosing an action stores the view before chosen is emitted, so a
 * listener that calls view() gets the new one. The range method takes today as a parameter and
 * stores nothing, so it can be worked out again on a later day.
 */
#include "DateViewMenu.h"

#include "ColumnSort.h"

#include <QAction>
#include <QActionGroup>
#include <QWidget>
#include <iterator>

namespace {

struct ViewTexts {
    DateViewMenu::View view;
    const char* menu;
    const char* title; // after the field name in the 日期 column title
};

// In menu order.
constexpr ViewTexts kViews[] = {
    {DateViewMenu::View::Today, "只看今天", "·今天"},
    {DateViewMenu::View::Next7Days, "未来 7 天", "·未来7天"},
    {DateViewMenu::View::Past7Days, "过去 7 天", "·过去7天"},
    {DateViewMenu::View::ThisMonth, "本月", "·本月"},
    {DateViewMenu::View::All, "全部日期", ""},
};

// A view without a row of its own gets the last one, so "全部日期" must stay last in the table.
const ViewTexts& textsOf(DateViewMenu::View view)
{
    for (const ViewTexts& texts : kViews)
        if (texts.view == view)
            return texts;
    return kViews[std::size(kViews) - 1];
}

// A sort title ("日期 ▲") with the view's suffix after the field name.
QString withSuffix(QString title, const QString& field, const ViewTexts& texts)
{
    // The title starts with the field name, so inserting at its length puts the suffix before the
    // sort mark: "日期 ▲" becomes "日期·今天 ▲".
    return title.insert(field.size(), QString::fromUtf8(texts.title));
}

} // namespace

DateViewMenu::DateViewMenu(QWidget* widget)
    : QObject(widget)
    , m_group(new QActionGroup(this))
{
    widget->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const ViewTexts& texts : kViews) {
        const View view = texts.view;
        auto* action = new QAction(menuText(view), m_group);
        action->setCheckable(true);
        action->setChecked(view == View::All);
        connect(action, &QAction::triggered, this, [this, view] {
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
        // Both ends belong to the range, so six days ahead make seven: the 1st to the 7th.
        return {today, today.addDays(6)};
    case View::Past7Days:
        return {today.addDays(-6), today};
    case View::ThisMonth:
        return {QDate(today.year(), today.month(), 1),
                QDate(today.year(), today.month(), today.daysInMonth())};
    }
    return {};
}

QString DateViewMenu::titleSuffix(View view)
{
    return QString::fromUtf8(textsOf(view).title);
}

QString DateViewMenu::columnTitle(const QString& field, const QString& spec, View view)
{
    return withSuffix(ColumnSort::title(field, spec), field, textsOf(view));
}

QStringList DateViewMenu::columnTitles(const QString& field)
{
    QStringList titles;
    // Five views with three sort states each give fifteen titles.
    for (const ViewTexts& texts : kViews)
        for (const QString& title : ColumnSort::titles(field))
            titles << withSuffix(title, field, texts);
    return titles;
}

QString DateViewMenu::menuText(View view)
{
    return QString::fromUtf8(textsOf(view).menu);
}
