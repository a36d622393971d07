#pragma once

#include "RowKeeper.h"

#include <QDateTime>
#include <functional>

// Keeps the memo table's identities and versions on every write of the memo view: a new memo gets
// its identity and first version, a post that changes a memo's date, title, content or group
// keeps the version it replaces (MemoVersions) and stamps the new one, and a delete keeps the
// deleted version and a deletion mark. The first such write on a connection adds the columns and
// the table a file from elsewhere lacks (MemoIdentity::ensureColumns), and a memo of it is given
// its derived ids when it is first changed or deleted; a write of nothing else (the search's
// marks) leaves the file as it was.
class MemoHistory : public RowKeeper {
public:
    // computer: the id the versions are stamped with (ComputerId).
    explicit MemoHistory(QString computer);

    // The time the versions are stamped with; a test sets its own.
    std::function<QDateTime()> now = [] {
        return QDateTime::currentDateTimeUtc();
    };

    void inserted(Database& db, qint64 rowid) override;
    void changing(Database& db, qint64 rowid, const std::vector<QString>& names,
                  const std::vector<FieldValue>& values) override;
    void exchanged(Database& db, qint64 first, qint64 second) override;
    void removing(Database& db, qint64 rowid) override;

    // The memo fields whose change makes a new version.
    static bool versioned(const QString& field);

    // Adds what a file from elsewhere lacks, before the first write of a memo on a connection.
    void ready(Database& db);

private:
    QString m_computer;
    // The connection whose file has been made ready, so the whole memo table is read only once.
    const Database* m_ready = nullptr;
};
