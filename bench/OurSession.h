#pragma once

#include "Connection.h"
#include "TableView.h"

#include <memory>

// Quorrin's data objects without the window: the connection and the five views, opened the way
// the main window opens them at start (stored sort and stored group applied).
class OurSession {
public:
    explicit OurSession(const QString& path);

    void open();
    TableView& memos() { return *m_memos; }
    TableView& settings() { return *m_settings; }

private:
    QString m_path;
    // Declared before the views, so the views go first.
    Connection m_connection;
    std::unique_ptr<TableView> m_account;
    std::unique_ptr<TableView> m_settings;
    std::unique_ptr<TableView> m_memos;
    std::unique_ptr<TableView> m_groups;
    std::unique_ptr<TableView> m_namedGroups;
};
