// The journal writer: opens a fresh data file (the fixture's key), begins a transaction and writes
// memos into it until the engine has had to write some of the file's pages before the commit, then
// says "written" and waits for its parent to kill it, leaving a hot rollback journal.
//
// journal_writer <data file> <placed | beside>
//   placed: opened through the data layer, whose journals live in the folder of journals
//   beside:  opened with the engine's own file access, whose journal lies beside the file (as
//            every version of the program did before the folder of journals)

#include "DataFixture.h"
#include "FileKey.h"

#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "journal_writer: %s\n", what);
    return 2;
}

bool run(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int writeUntilKilled(sqlite3* db, const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    // A small cache: the transaction's pages go to the file before the commit.
    if (!run(db, "PRAGMA cache_size = 4") || !run(db, "BEGIN IMMEDIATE"))
        return fail(sqlite3_errmsg(db));
    for (int i = 0; QFileInfo(path).size() == size; ++i) {
        if (i > 10000)
            return fail("the file was never written before the commit");
        if (!run(db, "INSERT INTO \"Quorrin\" (\"日期\", \"标题\", \"内容\", \"分组\") "
                     "VALUES ('2024-01-01', 'x', hex(randomblob(1500)), 1)"))
            return fail(sqlite3_errmsg(db));
    }
    std::fputs("written\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: journal_writer <data file> <placed | beside>");
    const QString path = QString::fromLocal8Bit(argv[1]);
    const FileKey key(fixture::key());
    if (QByteArray(argv[2]) == "placed") {
        try {
            Database db(path, key);
            return writeUntilKilled(db.handle(), path);
        } catch (const DataError& error) {
            return fail(error.what());
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_key(db, key.passphrase().constData(), int(key.passphrase().size())) != SQLITE_OK ||
        !run(db, QByteArray("PRAGMA kdf_iter = ").append(QByteArray::number(key.kdfIter())).constData()))
        return fail("cannot open the file");
    return writeUntilKilled(db, path);
}
