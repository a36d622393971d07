#include "MemoSearch.h"

#include "FieldValue.h"
#include "SqlCommand.h"
#include "TextMatch.h"
#include "Transaction.h"

const QString MemoSearch::combined = QStringLiteral("综合");

Filter MemoSearch::filterFor(const QString& field, const QString& text, bool allGroups, qint64 group)
{
    if (field == combined)
        return allGroups ? Filter::titleOrContentContains(text) : Filter::marked();
    return allGroups ? Filter::fieldContains(field, text) : Filter::groupAndFieldContains(group, field, text);
}

void MemoSearch::markMatches(SqlCommand& query, Database& db, qint64 group, const QString& text)
{
    // SQLite's LIKE ignores the case of ASCII letters only, as TextMatch does; the escape makes
    // %, _ and \ in the text stand for themselves.
    const FieldValue pattern = FieldValue::fromString(TextMatch::likePattern(text));
    Transaction transaction(db);
    query.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 0 WHERE \"筛选\""));
    query.exec(QStringLiteral("UPDATE \"Quorrin\" SET \"筛选\" = 1 WHERE \"分组\" = ?1 AND "
                              "(\"标题\" LIKE ?2 ESCAPE '\\' OR \"内容\" LIKE ?2 ESCAPE '\\')"),
               {FieldValue::fromInt(group), pattern});
    transaction.commit();
}
