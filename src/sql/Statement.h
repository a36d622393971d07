#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class Cell;
class Database;
class FieldValue;
struct sqlite3_stmt;

// A prepared statement. Values always go in through bind*, never into the SQL text.
class Statement {
public:
    Statement(Database& db, const QString& sql);

    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QByteArray& utf8);
    void bindText(int index, const QString& text) { bindText(index, text.toUtf8()); }
    void bindValue(int index, const FieldValue& value);

    // Steps once: true while a row is available, false when done.
    bool step();
    // Steps to completion, for statements that return no rows.
    void run();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    QByteArray columnBytes(int column) const;
    QString columnText(int column) const { return QString::fromUtf8(columnBytes(column)); }
    FieldValue columnValue(int column) const;
    // The value without a copy: text points into the statement's row and stays valid only until
    // the next step or reset.
    Cell columnCell(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    Database& m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};
