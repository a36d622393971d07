/*
 * Walks a fixed list of table names and throws at the first whose stored definition is more than
 * plain data. check() passes each name to checkTable(), which looks it up in sqlite_master, turns
 * away views and virtual tables, then holds each declared column default against isFixedValue().
 * Refusals leave through refuse(), which does not return, so the code after a call to it runs only
 * for a table that has passed so far.
 */
#include "SchemaCheck.h"

#include "DataError.h"
#include "Database.h"
#include "Schema.h"
#include "SqlName.h"
#include "Statement.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void refuse(const QString& reason, const Database& db)
{
    throw DataError(reason + QLatin1Char('\n') + db.path(), 0, db.path());
}

// A default the engine takes as it stands: NULL, a number, a text or blob literal, a bare word
// (taken as text), or the current date or time. The engine shows a parenthesised default without
// its outer parentheses.
bool isFixedValue(QString text)
{
    // The pattern must cover the whole text: 'it''s' and -5 match, while random() and 'a'||'b' do
    // not, since no alternative goes on past a word or a closing quote.
    static const QRegularExpression fixed(
        QRegularExpression::anchoredPattern(QStringLiteral(
            R"(NULL|CURRENT_(?:TIME|DATE|TIMESTAMP)|[+-]?\s*(?:\d+(?:\.\d*)?(?:E[+-]?\d+)?|\.\d+(?:E[+-]?\d+)?|)"
            R"(0X[0-9A-F]+)|'(?:[^']|'')*+'|"(?:[^"]|"")*+"|X'[0-9A-F]*'|[^\W\d][\w$]*)")),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    text = text.trimmed();
    // Strips nested pairs, ((5)) to 5. It does not check that the two parentheses belong together:
    // (1)+(2) becomes 1)+(2, which matches nothing above and so is still refused.
    while (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    return fixed.match(text).hasMatch();
}

// Keeps the quoted expression short in the message: 60 UTF-16 units stay whole, 61 become the
// first 60 and an ellipsis.
QString shortened(const QString& text)
{
    constexpr qsizetype kShown = 60;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
}

void checkTable(Database& db, const QString& table)
{
    // Names match as the engine matches them: ASCII letters in either case.
    Statement find(db, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE "
                                      "AND type IN ('table', 'view')"));
    find.bindText(1, table);
    if (!find.step())
        return;
    const QString kind = find.columnText(0);
    // Each run of white space becomes one space, so the prefix test below also matches a statement
    // spread over several lines.
    const QString sql = find.columnText(1).simplified();
    const QString refusal = QStringLiteral("无法打开数据文件：其中的“%1”不是一张普通的表，而是%2。"
                                           "数据文件只应存放数据，Quorrin 不打开这样的文件。请换用备份。");
    if (kind == QLatin1String("view"))
        refuse(refusal.arg(table, QStringLiteral("一个视图（一段存放在文件里、读取时运行的查询）")), db);
    if (sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
        refuse(refusal.arg(table, QStringLiteral("一张虚拟表（由程序模块而不是文件里的数据提供）")), db);
    Statement columns(db,
                      QStringLiteral("PRAGMA table_info(") + SqlName::quoted(table) + QStringLiteral(")"));
    while (columns.step()) {
        // Column 4 is the default's text, null when none is declared; a declared DEFAULT NULL
        // arrives as the word NULL and goes through the pattern.
        if (columns.isNull(4))
            continue;
        const QString value = columns.columnText(4);
        if (!isFixedValue(value))
            refuse(
                QStringLiteral("无法打开数据文件：表“%1”的字段“%2”的默认值是一段在写入时运行的表达式（%3），"
                               "不是固定的值。数据文件只应存放数据，Quorrin 不打开这样的文件。"
                               "请换用备份，或去掉这个默认值后再打开。")
                    .arg(table, columns.columnText(1), shortened(value)),
                db);
    }
}

} // namespace

void SchemaCheck::check(Database& db)
{
    for (const QString& table :
         {Schema::accountTable, Schema::settingsTable, Schema::memoTable, Schema::groupTable,
          Schema::draftTable, Schema::trashTable, Schema::versionsTable, Schema::placeTable})
        checkTable(db, table);
}
