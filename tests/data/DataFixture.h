#pragma once

// Shared helpers of the data-layer tests: fresh keyed data files in temporary folders, memos
// written straight into a file, views over its tables, and reading what a file holds over a
// connection of its own.

#include "Connection.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Database.h"
#include "Field.h"
#include "SqlCommand.h"
#include "Statement.h"
#include "TableView.h"

#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Filters travel in data-driven test rows.
Q_DECLARE_METATYPE(Filter)

namespace fixture {

inline QByteArray key()
{
    return QByteArray(kDataFileKey);
}

// Makes a fresh data file in dir and returns its path.
inline QString freshFile(const QTemporaryDir& dir, const QString& name = QStringLiteral("quorrin.dat"))
{
    const QString path = dir.filePath(name);
    DataFile::createFresh(path, key(), QStringLiteral("tester"), QStringLiteral("digest"));
    return path;
}

struct Memo {
    QString date;
    QString title;
    QString content;
    qint64 group;
    bool marked;
};

// Writes memos into the file in the given order, without going through a view.
inline void addMemos(Connection& connection, const std::vector<Memo>& memos)
{
    SqlCommand command(connection);
    for (const Memo& m : memos)
        command.exec(
            QStringLiteral("INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\", \"筛选\") "
                           "VALUES (?, ?, ?, ?, ?)"),
            {FieldValue::fromString(m.date), FieldValue::fromString(m.title),
             FieldValue::fromString(m.content), FieldValue::fromInt(m.group),
             FieldValue::fromBool(m.marked)});
}

inline std::unique_ptr<TableView> memoView(Connection& connection)
{
    return std::make_unique<TableView>(QStringLiteral("Memos"), connection, DataFile::memoTable,
                                       DataFile::memoFields());
}

inline std::unique_ptr<TableView> groupView(Connection& connection)
{
    return std::make_unique<TableView>(QStringLiteral("Groups"), connection, DataFile::groupTable,
                                       DataFile::groupFields());
}

// One column of a table as the file holds it now, in stored order, read over a connection of its
// own so that nothing cached by the views under test can answer.
inline QStringList columnInFile(const QString& path, const QString& table, const QString& column)
{
    Database db(path, key());
    Statement select(db, QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(column, table));
    QStringList values;
    while (select.step())
        values << select.columnText(0);
    return values;
}

inline QStringList memoTitlesInFile(const QString& path)
{
    return columnInFile(path, DataFile::memoTable, QStringLiteral("标题"));
}

// The titles of the rows a memo view shows, in view order, read without moving.
inline QStringList shownTitles(const TableView& view)
{
    const int title = view.fieldIndex(QStringLiteral("标题"));
    QStringList titles;
    for (int row = 0; row < view.recordCount(); ++row)
        titles << view.valueAt(row, title).toString();
    return titles;
}

inline QString title(TableView& view)
{
    return view.fieldByName(QStringLiteral("标题")).asString();
}

// The message of the DataError that f throws, or "<no error>".
template <class F>
QString errorOf(F&& f)
{
    try {
        f();
    } catch (const DataError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QStringList entriesOf(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A fresh data file holding the given memos, its connection, and an open memo view.
// Members are destroyed view first, then connection, then folder.
struct MemoFile {
    explicit MemoFile(const std::vector<Memo>& memos)
        : path(freshFile(dir))
    {
        connection.open(path, key());
        addMemos(connection, memos);
        m_view = memoView(connection);
        m_view->open();
    }
    TableView& view() { return *m_view; }

    QTemporaryDir dir;
    QString path;
    Connection connection;
    std::unique_ptr<TableView> m_view;
};

} // namespace fixture
