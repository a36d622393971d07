#pragma once

#include <QString>
#include <QStringList>

// Which rows a table view keeps. A filter is a structured value; rendered() gives it in the form
// the windows compare and show (for example «分组='3' and 标题 like %会议%»). The search text stays
// a plain value: it is never parsed back out of the rendered text and never becomes SQL.
//
// Every kind is a conjunction of the conditions below; RowFilter tests a row against them.
class Filter {
public:
    enum class Kind {
        All,                            // empty text: every row
        Group,                          // 分组='n'
        FieldContains,                  // f like %t%
        GroupAndFieldContains,          // 分组='n' and f like %t%
        TitleOrContentContains,         // 标题 like %t% or 内容 like %t%
        GroupAndTitleOrContentContains, // 分组='n' and (标题 like %t% or 内容 like %t%)
        Marked,                         // 筛选=true
        NameIsNot,                      // 分组<>'name' (on the groups table)
    };

    Filter() = default;
    static Filter all() { return {}; }
    static Filter group(qint64 number);
    static Filter fieldContains(const QString& field, const QString& text);
    static Filter groupAndFieldContains(qint64 number, const QString& field, const QString& text);
    static Filter titleOrContentContains(const QString& text);
    // The combined search inside one group: the rows the marks of CombinedSearchMarks select.
    static Filter groupAndTitleOrContentContains(qint64 number, const QString& text);
    static Filter marked();
    static Filter nameIsNot(const QString& name);

    Kind kind() const { return m_kind; }
    qint64 group() const { return m_group; }
    const QString& field() const { return m_field; }
    const QString& text() const { return m_text; }

    // The conditions. A row is kept when each one that applies holds:
    // the memo's group number equals group() (SQL's «分组 = n»),
    bool byGroup() const;
    // text() is found in one of these fields (none: no text condition),
    QStringList searchedFields() const;
    // the 筛选 mark is set,
    bool byMark() const { return m_kind == Kind::Marked; }
    // the group row's name is not text().
    bool byNameNot() const { return m_kind == Kind::NameIsNot; }
    // Every field the conditions read.
    QStringList fieldsRead() const;

    QString rendered() const;

    bool operator==(const Filter& other) const = default;

private:
    Filter(Kind kind, qint64 group, const QString& field, const QString& text);

    Kind m_kind = Kind::All;
    qint64 m_group = 0;
    QString m_field;
    QString m_text;
};
