#pragma once

#include "MemoSession.h"
#include "TableView.h"

// Quorrin's data objects without the window: the memo session, opened the way the main window
// opens it at start (stored sort and stored group applied).
class OurSession {
public:
    explicit OurSession(const QString& path);

    void open();
    TableView& memos() { return m_session.memos(); }
    TableView& settings() { return m_session.settings(); }

private:
    MemoSession m_session;
};
