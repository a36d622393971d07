#include "MemoSession.h"

#include "ComputerId.h"
#include "DataError.h"
#include "DataFile.h"
#include "Database.h"
#include "FileIdentity.h"
#include "Filter.h"
#include "GroupHistory.h"
#include "MemoHistory.h"
#include "MemoVersions.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "TableView.h"
#include "Transaction.h"

#include <QFileInfo>
#include <exception>

MemoSession::MemoSession(const QString& path, const FileKey& key)
    : m_path(path)
    , m_key(key)
{
    const auto view = [this](const char* name, const QString& table, std::vector<FieldDef> fields) {
        return std::make_unique<TableView>(QString::fromLatin1(name), m_connection, table, std::move(fields));
    };
    m_account = view("ADOTable_yhb", DataFile::accountTable, DataFile::accountFields());
    m_settings = view("ADOTable_chshh", DataFile::settingsTable, DataFile::settingsFields());
    m_memos = view("ADOTable_qrn", DataFile::memoTable, DataFile::memoFields());
    m_history = std::make_shared<MemoHistory>(ComputerId::get());
    m_memos->setRowKeeper(m_history);
    m_groups = view("ADOTable_fz", DataFile::groupTable, DataFile::groupFields());
    m_moveTargets = view("ADOTable_zhdfz", DataFile::groupTable, DataFile::groupFields());
    m_moveTargets->setFilter(Filter::nameIsNot(Schema::allGroups));
    m_groupHistory = std::make_shared<GroupHistory>();
    m_groups->setRowKeeper(m_groupHistory);
    m_moveTargets->setRowKeeper(m_groupHistory);
}

MemoSession::~MemoSession() = default;

void MemoSession::connect()
{
    m_connection.open(m_path, m_key);
    // The key as derived for the file: the file opened again (a copy of it put under the name by
    // a sync engine, the file after a rewrite that kept its salt) skips the derivation.
    m_key = m_connection.key();
    try {
        SchemaCheck::check(m_connection.database());
    } catch (...) {
        m_connection.close();
        throw;
    }
}

void MemoSession::openViews()
{
    for (TableView* view :
         {m_account.get(), m_settings.get(), m_memos.get(), m_groups.get(), m_moveTargets.get()})
        view->open();
}

void MemoSession::rewrite(const std::function<void()>& job, const std::function<void(bool)>& reopen)
{
    close();
    // Held instead of thrown at once, so that reopen runs even when job throws.
    std::exception_ptr failure;
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
    // The file under the name is a complete one either way: it is opened again, and then the
    // job's error is passed on.
    reopen(bool(failure));
    if (failure)
        std::rethrow_exception(failure);
}

void MemoSession::compactClosed(const Compactor::StepHook& steps) const
{
    {
        Database db(m_path, m_key);
        DataFile::addMemoListIndex(db);
        // The versions the keeping rule no longer keeps go before the copy is made, so their
        // pages are not in it.
        Transaction transaction(db);
        MemoVersions::prune(db, m_history->now());
        transaction.commit();
    }
    Compactor(m_path, m_key).run(steps);
}

QString MemoSession::rewriteCopyPath() const
{
    return Compactor::temporaryPathFor(FileIdentity::targetPath(m_path));
}

bool MemoSession::fileReplaced() const
{
    // A removed file is waited for: nothing is replaced until a file is back under the name.
    if (!m_connection.isOpen() || !QFileInfo::exists(m_path))
        return false;
    try {
        // The check reports a mismatch by throwing, so a DataError here is an answer and goes no
        // further.
        m_connection.database().checkSameFile();
        return false;
    } catch (const DataError&) {
        return true;
    }
}
