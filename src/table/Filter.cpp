/*
 * Builds filter values through named factories and answers, from the kind, which conditions a row
 * must meet and which fields they read. The kind decides which of group, field and text count; the
 * factories leave the others at zero or empty, so two filters of one kind and meaning compare
 * equal. A new kind has to be considered in byGroup(), searchedFields(), fieldsRead() and
 * rendered().
 */
#include "Filter.h"

#include "Schema.h"

Filter::Filter(Kind kind, qint64 group, const QString& field, const QString& text)
    : m_kind(kind)
    , m_group(group)
    , m_field(field)
    , m_text(text)
{
}

Filter Filter::group(qint64 number)
{
    return {Kind::Group, number, {}, {}};
}

Filter Filter::fieldContains(const QString& field, const QString& text)
{
    return {Kind::FieldContains, 0, field, text};
}

Filter Filter::groupAndFieldContains(qint64 number, const QString& field, const QString& text)
{
    return {Kind::GroupAndFieldContains, number, field, text};
}

Filter Filter::titleOrContentContains(const QString& text)
{
    return {Kind::TitleOrContentContains, 0, {}, text};
}

Filter Filter::groupAndTitleOrContentContains(qint64 number, const QString& text)
{
    return {Kind::GroupAndTitleOrContentContains, number, {}, text};
}

Filter Filter::marked()
{
    return {Kind::Marked, 0, {}, {}};
}

Filter Filter::nameIsNot(const QString& name)
{
    return {Kind::NameIsNot, 0, {}, name};
}

bool Filter::byGroup() const
{
    return m_kind == Kind::Group || m_kind == Kind::GroupAndFieldContains ||
           m_kind == Kind::GroupAndTitleOrContentContains;
}

QStringList Filter::searchedFields() const
{
    switch (m_kind) {
    case Kind::FieldContains:
    case Kind::GroupAndFieldContains:
        return {m_field};
    case Kind::TitleOrContentContains:
    case Kind::GroupAndTitleOrContentContains:
        // Alternatives, not a pair: the text in either field is enough.
        return {Schema::memoTitle, Schema::memoContent};
    default:
        return {};
    }
}

QStringList Filter::fieldsRead() const
{
    // The union of what the conditions need, so a view can refuse a filter on a field it lacks
    // before applying it.
    QStringList fields = searchedFields();
    if (byGroup())
        fields << Schema::memoGroup;
    if (byMark())
        fields << Schema::memoMark;
    // Spelled like the memo's group field, but on the groups table it holds the name.
    if (byNameNot())
        fields << Schema::groupName;
    return fields;
}

QString Filter::rendered() const
{
    QString group = Schema::memoGroup + QStringLiteral("='") + QString::number(m_group) + QLatin1Char('\'');
    const auto like = [&](const QString& field) {
        return field + QStringLiteral(" like %") + m_text + QLatin1Char('%');
    };
    // Prepared for all kinds, so the cases below just join parts.
    QString titleOrContent = like(Schema::memoTitle) + QStringLiteral(" or ") + like(Schema::memoContent);
    switch (m_kind) {
    case Kind::All:
        return {};
    case Kind::Group:
        return group;
    case Kind::FieldContains:
        return like(m_field);
    case Kind::GroupAndFieldContains:
        return group + QStringLiteral(" and ") + like(m_field);
    case Kind::TitleOrContentContains:
        return titleOrContent;
    case Kind::GroupAndTitleOrContentContains:
        // Without the parentheses "and" would bind first, and a content match from another group
        // would seem to pass.
        return group + QStringLiteral(" and (") + titleOrContent + QLatin1Char(')');
    case Kind::Marked:
        return Schema::memoMark + QStringLiteral("=true");
    case Kind::NameIsNot:
        return Schema::groupName + QStringLiteral("<>'") + m_text + QLatin1Char('\'');
    }
    return {};
}
