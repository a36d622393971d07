#pragma once

#include "FileKey.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class Database;
class TableView;

// The one connection to the data file that every view shares. Closing it closes its views.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const QString& path, const FileKey& key);
    void close();
    bool isOpen() const { return bool(m_db); }
    const QString& path() const { return m_path; }
    // The key the file was opened with, for a second connection to the same file.
    const FileKey& key() const { return m_key; }

    // The open database; an error when the connection is closed.
    Database& database() const;

    void attach(TableView* view);
    void detach(TableView* view);

private:
    std::unique_ptr<Database> m_db;
    QString m_path;
    FileKey m_key{QByteArray()};
    std::vector<TableView*> m_views;
};
