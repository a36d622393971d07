#pragma once

#include "Connection.h"
#include "FileContents.h"
#include "FileKey.h"

#include <QString>
#include <QStringList>

class TableView;

// A fresh keyed open of a data file, as the program opens it (a journal left by an interrupted
// write is rolled back first), for checking what the file holds and what views show of it.
class FileCheck {
public:
    explicit FileCheck(const QString& path, const FileKey& key = FileKey::builtIn());
    // The file opened with the built-in key or, when that is the wrong key, with password's.
    static FileCheck withEither(const QString& path, const QString& password, bool* locked = nullptr);

    // The four tables' rows; the memos and groups without the columns of their identity and current
    // version, which are random, and the merge's mark (the versions and merges are checked by their
    // own tests).
    FileContents contents() const;
    // Every row of table, each as its rowid followed by its columns (but those left out), in
    // stored order; none when the file has no such table (an extra table such as the trash).
    QList<QVariantList> tableRows(const QString& table, const QStringList& leftOut = {}) const;
    // The identity and current version of every row of table (the memos or the trash), in stored
    // order; none when the table has no such columns.
    QList<QVariantList> identityRows(const QString& table) const;
    // Compares what a view shows with a view opened here with the same filter and sort: the same
    // rows, values and order. A row in edit is skipped: it shows the user's pending values.
    // Returns an empty text when they match, otherwise the first difference.
    QString viewMismatch(const TableView& view);

private:
    Connection m_connection;
};
