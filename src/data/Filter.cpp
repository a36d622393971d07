/*
 * Makes filters through named factories, each setting the kind and only the values that kind uses,
 * and renders a filter as text according to its kind. A default-made filter whose kind is All
 * renders as an empty string.
 */
#include "Filter.h"

Filter Filter::group(qint64 number)
{
    Filter f;
    f.m_kind = Kind::Group;
    f.m_group = number;
    return f;
}

Filter Filter::fieldContains(const QString& field, const QString& text)
{
    Filter f;
    f.m_kind = Kind::FieldContains;
    f.m_field = field;
    f.m_text = text;
    return f;
}

Filter Filter::groupAndFieldContains(qint64 number, const QString& field, const QString& text)
{
    Filter f;
    f.m_kind = Kind::GroupAndFieldContains;
    f.m_group = number;
    f.m_field = field;
    f.m_text = text;
    return f;
}

Filter Filter::titleOrContentContains(const QString& text)
{
    Filter f;
    f.m_kind = Kind::TitleOrContentContains;
    f.m_text = text;
    return f;
}

Filter Filter::marked()
{
    Filter f;
    f.m_kind = Kind::Marked;
    return f;
}

Filter Filter::nameIsNot(const QString& name)
{
    Filter f;
    f.m_kind = Kind::NameIsNot;
    // The name shares m_text with the searched texts, so text() yields it for this kind as well.
    f.m_text = name;
    return f;
}

// Group 3 gives 分组='3', and the text abc sought in the field 标题 gives 标题 like %abc%.
QString Filter::rendered() const
{
    const QString n = QString::number(m_group);
    switch (m_kind) {
    case Kind::All:
        return {};
    case Kind::Group:
        return QStringLiteral("分组='%1'").arg(n);
    case Kind::FieldContains:
        // The pieces are joined with + because arg() would treat a "%1" inside the user's text as
        // a place to fill in.
        return m_field + QStringLiteral(" like %") + m_text + QStringLiteral("%");
    case Kind::GroupAndFieldContains:
        return QStringLiteral("分组='") + n + QStringLiteral("' and ") + m_field + QStringLiteral(" like %") +
               m_text + QStringLiteral("%");
    case Kind::TitleOrContentContains:
        return QStringLiteral("标题 like %") + m_text + QStringLiteral("% or 内容 like %") + m_text +
               QStringLiteral("%");
    case Kind::Marked:
        return QStringLiteral("筛选=true");
    case Kind::NameIsNot:
        return QStringLiteral("分组<>'") + m_text + QStringLiteral("'");
    }
    return {};
}
