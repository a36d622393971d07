// Table and field names in SQL text: quoted so that SQLite reads back exactly the name, and a view
// over a table whose names hold quotes reads and writes it.

#include "DataFixture.h"
#include "SqlName.h"

#include <QTest>

using namespace fixture;

namespace {

QByteArray utf8(const QString& sql)
{
    return sql.toUtf8();
}

} // namespace

class SqlNameTest : public QObject {
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
    void viewOverQuotedNames();
};

void SqlNameTest::quoted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("Quorrin") << QStringLiteral("\"Quorrin\"");
    QTest::newRow("Chinese") << QStringLiteral("日期") << QStringLiteral("\"日期\"");
    QTest::newRow("a quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
    QTest::newRow("two quotes") << QStringLiteral("\"\"") << QStringLiteral("\"\"\"\"\"\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
}

// The quoted name is the expected text, and SQLite takes it for exactly that column: the table's
// column carries the name, and a value stored under it reads back (a name SQLite did not find
// would read as a text literal instead).
void SqlNameTest::quoted()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString quotedName = SqlName::quoted(name);
    QCOMPARE(quotedName, expected);

    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("names.db")), key(), Database::Mode::Create);
    db.exec(utf8(QStringLiteral("CREATE TABLE t (%1 TEXT)").arg(quotedName)).constData());
    Statement columns(db, QStringLiteral("PRAGMA table_info(t)"));
    QVERIFY(columns.step());
    QCOMPARE(columns.columnText(1), name);
    QVERIFY(!columns.step());

    Statement insert(db, QStringLiteral("INSERT INTO t (%1) VALUES (?)").arg(quotedName));
    insert.bindText(1, QStringLiteral("stored"));
    insert.run();
    Statement select(db, QStringLiteral("SELECT %1 FROM t").arg(quotedName));
    QVERIFY(select.step());
    QCOMPARE(select.columnText(0), QStringLiteral("stored"));
}

// A table, its fields and its index all named with quotes inside: the view opens it through the
// index, its readers fetch the deferred field, and its edits, inserts and deletes reach the file.
void SqlNameTest::viewOverQuotedNames()
{
    const QString table = QStringLiteral("旧\"备忘\"");
    const QString title = QStringLiteral("标\"题");
    const QString body = QStringLiteral("内\"\"容");
    QTemporaryDir dir;
    const QString path = freshFile(dir);
    {
        Database db(path, key());
        db.exec(utf8(QStringLiteral("CREATE TABLE %1 (%2 TEXT, %3 TEXT); CREATE INDEX %4 ON %1 (%2);")
                         .arg(SqlName::quoted(table), SqlName::quoted(title), SqlName::quoted(body),
                              SqlName::quoted(QStringLiteral("列\"表"))))
                    .constData());
        Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(SqlName::quoted(table)));
        for (const char* row : {"一", "二", "三"}) {
            insert.bindText(1, QString::fromUtf8(row));
            insert.bindText(2, QString::fromUtf8(row) + QStringLiteral("的内容"));
            insert.run();
            insert.reset();
        }
    }
    const auto inFile = [&] {
        Database db(path, key());
        Statement select(db, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid")
                                 .arg(SqlName::quoted(title), SqlName::quoted(body), SqlName::quoted(table)));
        QStringList rows;
        while (select.step())
            rows << select.columnText(0) + QLatin1Char('|') + select.columnText(1);
        return rows;
    };

    Connection connection;
    connection.open(path, key());
    TableView view(QStringLiteral("Old"), connection, table,
                   {{title, FieldType::Text, true}, {body, FieldType::Text, false, true}});
    view.setBackgroundReadFrom(0);
    view.open();
    view.ensureContentsLoaded();
    const int t = view.fieldIndex(title);
    const int b = view.fieldIndex(body);
    QStringList shown;
    for (int row = 0; row < view.recordCount(); ++row)
        shown << view.valueAt(row, t).toString() + QLatin1Char('|') + view.valueAt(row, b).toString();
    QCOMPARE(shown, QStringList({"一|一的内容", "二|二的内容", "三|三的内容"}));

    view.moveTo(2);
    view.edit();
    view.setValue(b, FieldValue::fromString(QStringLiteral("改过")));
    view.post();
    view.insert();
    view.setValue(t, FieldValue::fromString(QStringLiteral("四")));
    view.setValue(b, FieldValue::fromString(QStringLiteral("新的")));
    view.post();
    view.first();
    view.deleteRecord();
    QCOMPARE(inFile(), QStringList({"二|改过", "三|三的内容", "四|新的"}));
}

QTEST_GUILESS_MAIN(SqlNameTest)
#include "tst_sqlname.moc"
