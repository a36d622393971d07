#include "TransferCommandLine.h"

#include "Account.h"
#include "Clock.h"
#include "ComputerId.h"
#include "Connection.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataFileLock.h"
#include "Database.h"
#include "ErrorAdvice.h"
#include "FileKey.h"
#include "MemoExport.h"
#include "MemoHistory.h"
#include "MemoImport.h"
#include "MemoMerge.h"
#include "PasswordDigest.h"
#include "PasswordTries.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "Statement.h"
#include "TableView.h"
#include "TerminalPassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

namespace {

// A refusal with its reason for the user; run() prints it and ends with status 1.
struct Refusal {
    QString reason;
};

void say(FILE* stream, const QString& text)
{
    fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

// The data file opened as the login would let the user in: with the built-in key, else with the
// password typed on the terminal; an account with a password asks for it even on the built-in key.
// After the third wrong password in a row (here or in the window) each further one is checked only
// once its wait is over, as the login does.
class OpenedFile {
public:
    explicit OpenedFile(const QString& path)
        : m_accounts(QStringLiteral("Accounts"), m_connection, DataFile::accountTable,
                     DataFile::accountFields())
        , m_tries(path)
    {
        if (!QFileInfo::exists(path))
            throw Refusal{QStringLiteral("数据文件不存在：%1").arg(path)};
        if (tryKey(path, FileKey::builtIn())) {
            Account account(m_accounts);
            if (!account.accepts(QString()) &&
                !typedPassword([&](const QString& password) { return account.accepts(password); }))
                throw Refusal{QStringLiteral("密码不对。")};
            return;
        }
        if (!typedPassword(
                [&](const QString& password) { return tryKey(path, FileKey::forPassword(password)); }))
            throw Refusal{QStringLiteral("密码不对，数据文件无法打开：%1").arg(path)};
    }

    Database& database() { return m_connection.database(); }
    // The key the file opened with.
    const FileKey& key() const { return m_key; }

private:
    // Asks for the password, once any wait is over, and checks it.
    bool typedPassword(const std::function<bool(const QString&)>& accepts)
    {
        if (const qint64 left = m_tries.wait(); left > 0) {
            say(stderr, QStringLiteral("密码已连续输错 %1 次，请等 %2 秒……")
                            .arg(m_tries.failures())
                            .arg((left + 999) / 1000));
            sleepFor(left);
        }
        const QString password = TerminalPassword::read(QStringLiteral("密码："));
        // Another program on the file may have tried meanwhile.
        while (const qint64 left = m_tries.begin())
            sleepFor(left);
        if (!accepts(password)) {
            m_tries.failed();
            return false;
        }
        m_tries.succeeded();
        return true;
    }

    static void sleepFor(qint64 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // False when the key does not open the file; other failures throw.
    bool tryKey(const QString& path, const FileKey& key)
    {
        try {
            m_connection.open(path, key);
            SchemaCheck::check(m_connection.database());
            m_accounts.open();
            m_key = key;
            return true;
        } catch (const DataError& error) {
            m_connection.close();
            if (!FileKey::isWrongKey(error))
                throw;
            return false;
        }
    }

    Connection m_connection;
    TableView m_accounts;
    PasswordTries m_tries;
    FileKey m_key = FileKey::builtIn();
};

// The number of the group named name (the first row of that name in stored order), if any.
std::optional<qint64> groupNumber(Database& db, const QString& name)
{
    Statement find(db, QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ? ORDER BY rowid LIMIT 1")
                           .arg(Schema::groupNumber, Schema::groupTable, Schema::groupName));
    // The name is bound as a value, so a quote in it stays part of the name.
    find.bindText(1, name);
    if (find.step())
        return find.columnInt(0);
    return std::nullopt;
}

// The group the window showed last (the settings' choice), unless that is "全部" or gone.
std::optional<qint64> storedGroup(Database& db)
{
    // The join yields no row when the settings name a group number that is not in the group table,
    // so a deleted group gives an empty result, just as "全部" does.
    Statement stored(db, QStringLiteral("SELECT g.\"%1\" FROM \"%2\" s JOIN \"%3\" g ON g.\"%1\" = s.\"%4\" "
                                        "WHERE g.\"%5\" <> ? ORDER BY s.rowid, g.rowid LIMIT 1")
                             .arg(Schema::groupNumber, Schema::settingsTable, Schema::groupTable,
                                  Schema::settingsGroup, Schema::groupName));
    stored.bindText(1, Schema::allGroups);
    if (stored.step())
        return stored.columnInt(0);
    return std::nullopt;
}

// A data file made as the first start of the window makes it: the built-in key, the account
// "Quorrin" without a password, the first settings and groups. It is locked while it is built.
void createDataFile(const QString& dataPath, DataFileLock& lock)
{
    const QString folder = QFileInfo(dataPath).absolutePath();
    if (!QDir().mkpath(folder))
        throw Refusal{QStringLiteral("无法创建文件夹：%1").arg(folder)};
    DataFile::createFresh(dataPath, FileKey::builtIn().passphrase(), QStringLiteral("Quorrin"),
                          passwordDigest({}), [&lock](const QString& building) {
                              if (!lock.follow(building))
                                  throw Refusal{
                                      QStringLiteral("另一个程序正在使用新建的数据文件 %1").arg(building)};
                          });
    say(stdout, QStringLiteral("已新建数据文件 %1").arg(dataPath));
}

void exportMemos(const TransferCommandLine::Request& request, const QString& dataPath)
{
    const std::optional<MemoExport::Format> format = MemoExport::formatFor(request.file);
    if (!format)
        throw Refusal{QStringLiteral("不知道要导出成什么格式：文件名应以 .csv、.md 或 .txt 结尾（%1）。")
                          .arg(request.file)};
    OpenedFile data(dataPath);
    std::optional<qint64> group;
    // An empty name and "全部" both leave group unset, which exports all memos. Another name has to
    // exist, so a mistyped one is refused before the output file is written.
    if (!request.group.isEmpty() && request.group != Schema::allGroups) {
        group = groupNumber(data.database(), request.group);
        if (!group)
            throw Refusal{QStringLiteral("没有名为“%1”的分组。").arg(request.group)};
    }
    const std::vector<MemoRecord> memos = MemoExport::read(data.database(), group);
    MemoExport::save(request.file, *format, memos);
    say(stdout, QStringLiteral("已导出 %1 条备忘到 %2").arg(memos.size()).arg(request.file));
}

void importMemos(const TransferCommandLine::Request& request, const QString& dataPath)
{
    const QString suffix = QFileInfo(request.file).suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt"))
        throw Refusal{QStringLiteral("只能导入 .csv 或 .txt 文件：%1").arg(request.file)};
    if (request.group == Schema::allGroups)
        throw Refusal{QStringLiteral("备忘不能放入“全部”：请用 --group 指定一个分组。")};
    // Importing writes: never while a running Quorrin has the file.
    DataFileLock lock(dataPath);
    if (!lock.tryLock())
        throw Refusal{QStringLiteral("Quorrin 正在使用数据文件 %1：请先关闭它，再导入。").arg(dataPath)};
    MemoImport import;
    if (suffix == QLatin1String("csv")) {
        QFile file(request.file);
        if (!file.open(QIODevice::ReadOnly))
            throw Refusal{QStringLiteral("无法读取文件 %1：%2").arg(request.file, file.errorString())};
        import = MemoImport::fromCsv(file.readAll());
    } else {
        import = MemoImport::fromTextFiles({request.file}, Clock::today());
    }
    if (!import.problems().empty())
        throw Refusal{
            QStringLiteral("%1，没有导入任何备忘。\n%2").arg(import.summary(), import.problemList())};
    if (!QFileInfo::exists(dataPath))
        createDataFile(dataPath, lock);
    OpenedFile data(dataPath);
    MemoImport::Fallback fallback;
    if (!request.group.isEmpty())
        fallback.newGroup = request.group;
    else
        fallback.group = storedGroup(data.database());
    if (import.needsFallback() && !fallback.group && fallback.newGroup.isEmpty())
        throw Refusal{QStringLiteral("有备忘没有写分组：请用 --group 指定把它们放入哪个分组。")};
    MemoHistory history(ComputerId::get());
    import.write(data.database(), fallback, {}, &history);
    say(stdout, QStringLiteral("已导入 %1 条备忘").arg(import.memos().size()));
}

void mergeCopy(const TransferCommandLine::Request& request, const QString& dataPath)
{
    if (!QFileInfo(request.file).isFile())
        throw Refusal{QStringLiteral("要合并的数据文件不存在：%1").arg(request.file)};
    // Merging writes: never while a running Quorrin has the file.
    DataFileLock lock(dataPath);
    if (!lock.tryLock())
        throw Refusal{QStringLiteral("Quorrin 正在使用数据文件 %1：请先关闭它，再合并。").arg(dataPath)};
    OpenedFile data(dataPath);
    // The other copy opens with this file's key, the built-in one, or the password typed for it; a
    // wrong key writes nothing, as the merge is one transaction.
    const auto mergeWith = [&](const FileKey& key) -> std::optional<MemoMerge::Result> {
        try {
            return MemoMerge(data.database()).from(request.file, key);
        } catch (const DataError& error) {
            if (!FileKey::isWrongKey(error))
                throw;
            return std::nullopt;
        }
    };
    std::optional<MemoMerge::Result> result = mergeWith(data.key());
    if (!result && !(data.key() == FileKey::builtIn()))
        result = mergeWith(FileKey::builtIn());
    if (!result)
        result = mergeWith(FileKey::forPassword(
            TerminalPassword::read(QStringLiteral("要合并的数据文件用另一个密码加密。它的密码："))));
    if (!result)
        throw Refusal{QStringLiteral("密码不对，要合并的数据文件无法打开：%1").arg(request.file)};
    say(stdout, result->summary());
}

} // namespace

int TransferCommandLine::run(const Request& request, const QString& dataPath)
{
    try {
        if (request.job == Job::Export)
            exportMemos(request, dataPath);
        else if (request.job == Job::Import)
            importMemos(request, dataPath);
        else
            mergeCopy(request, dataPath);
        return 0;
    } catch (const Refusal& refusal) {
        say(stderr, refusal.reason);
    } catch (const std::exception& error) {
        // What to do comes first, in Chinese, then the engine's text and the file.
        say(stderr, ErrorAdvice::text(error));
    }
    return 1;
}
