#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

struct sqlite3;

// The same jobs done the plain way: SQLCipher's C API, one statement per job, every row read into
// Qt values (a QString per text, a QDate per date) as a straightforward Qt program would. This is
// the yardstick the data layer is measured against.
class RawBaseline {
public:
    struct Memo {
        qint64 rowid = 0;
        QDate date;
        QString title;
        QString content;
        qint64 group = 0;
        bool marked = false;
    };
    using Memos = std::vector<Memo>;

    RawBaseline(const QString& path, const QByteArray& key);
    // The raw side works on the plain tables, as the file was before Quorrin indexed it: drops every
    // index of the file at path that a statement made.
    static void dropIndexes(const QString& path, const QByteArray& key);
    ~RawBaseline();

    // Connects anew and reads every memo with all its fields.
    Memos openAndReadAll() const;
    Memos selectGroup(qint64 group);
    // field is 标题 or 内容; group < 0 searches among all memos.
    Memos selectContaining(const QString& field, qint64 group, const QString& text);
    Memos selectOrdered(const QString& field, bool descending);
    // The two UPDATE statements of the combined search, then the marked rows.
    Memos combinedSearch(qint64 group, const QString& text);
    // One statement in a transaction each.
    void updateContent(qint64 rowid, const QString& content);
    qint64 insert(const QDate& date, const QString& title, const QString& content, qint64 group);
    void remove(qint64 rowid);
    // Exports the file into a new one beside it and renames that into its place.
    void compact();

    qint64 someRowid(qint64 group);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    using Handle = std::unique_ptr<sqlite3, Closer>;

    Handle connect() const;
    void exec(const char* sql);

    QString m_path;
    QByteArray m_key;
    Handle m_db;
};
