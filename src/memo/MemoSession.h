#pragma once

#include "Compactor.h"
#include "Connection.h"
#include "FileKey.h"

#include <QString>
#include <functional>
#include <memory>

class GroupHistory;
class MemoHistory;
class TableView;

// One data file as the memo keeper works on it: the connection, the five views every window works
// through and the key the file is opened with. Rewriting the file under its name (compaction, a
// change of key, a restore) closes it first and opens it again afterwards, whether the rewrite
// worked or not, so whoever shows the views always has an open file to show.
class MemoSession {
public:
    explicit MemoSession(const QString& path, const FileKey& key = FileKey::builtIn());
    // The views go before the connection they read, as the members are declared.
    ~MemoSession();
    MemoSession(const MemoSession&) = delete;
    MemoSession& operator=(const MemoSession&) = delete;

    const QString& path() const { return m_path; }
    // The key the file is opened with: the built-in one until a password unlocks or re-keys it.
    const FileKey& key() const { return m_key; }
    void setKey(const FileKey& key) { m_key = key; }

    Connection& connection() { return m_connection; }
    // "用户表": the one account.
    TableView& account() { return *m_account; }
    // "初始化": the view settings.
    TableView& settings() { return *m_settings; }
    // "Quorrin": the memos, their contents read in the background.
    TableView& memos() { return *m_memos; }
    // What the memo view's writes keep: identities and versions.
    MemoHistory& history() { return *m_history; }
    // What the group views' writes keep: identities and the times names were set.
    GroupHistory& groupHistory() { return *m_groupHistory; }
    // "分组": every group, "全部" among them.
    TableView& groups() { return *m_groups; }
    // The groups a memo can be moved to: every one but "全部".
    TableView& moveTargets() { return *m_moveTargets; }

    // Opens the connection with the key, then the views; the caller may check the file in
    // between (a lock to move, say) and close again.
    void connect();
    void openViews();
    void open()
    {
        connect();
        openViews();
    }
    // Closes the views with the connection; a pending change of theirs is dropped.
    void close() { m_connection.close(); }
    bool isOpen() const { return m_connection.isOpen(); }

    // Closes the file, runs job on the closed file and calls reopen; reopen is told whether job
    // failed, and job's error is passed on after it.
    void rewrite(const std::function<void()>& job, const std::function<void(bool jobFailed)>& reopen);
    // Compacts the closed file under its name, with the memo list's index added first to a file
    // made before the list had one and the versions no longer kept dropped; steps is called
    // before each step.
    void compactClosed(const Compactor::StepHook& steps) const;
    // Where a rewrite makes the copy that takes the file's name.
    QString rewriteCopyPath() const;
    // True when the file is open and another file (or none) is now under its name.
    bool fileReplaced() const;

private:
    QString m_path;
    FileKey m_key;
    // Declared before the views, so the views go first.
    Connection m_connection;
    std::shared_ptr<MemoHistory> m_history;
    std::shared_ptr<GroupHistory> m_groupHistory;
    std::unique_ptr<TableView> m_account;
    std::unique_ptr<TableView> m_settings;
    std::unique_ptr<TableView> m_memos;
    std::unique_ptr<TableView> m_groups;
    std::unique_ptr<TableView> m_moveTargets;
};
