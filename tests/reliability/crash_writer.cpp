// The crash writer: opens a data file through the data layer, as the program does, and changes its
// memos in an endless loop, reporting each step (CrashSteps.h) until its parent kills it.
//
// crash_writer <data file> <seed> <first memo number>

#include "BackupFolder.h"
#include "BackupRekey.h"
#include "Compactor.h"
#include "Connection.h"
#include "CrashSteps.h"
#include "DataError.h"
#include "DataFile.h"
#include "Field.h"
#include "FileKey.h"
#include "MemoHistory.h"
#include "MemoIdentity.h"
#include "MemoTrash.h"
#include "PasswordDigest.h"
#include "Rekey.h"
#include "TableView.h"

#include <QCoreApplication>
#include <QDate>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/prctl.h>
#include <unistd.h>

using namespace CrashSteps;

namespace {

// Straight to the pipe, so what is reported is out before the next write to the file begins.
void say(const QByteArray& line)
{
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(left));
        if (n <= 0)
            std::_Exit(3);
        data += n;
        left -= n;
    }
}

class Writer {
public:
    Writer(const QString& path, unsigned seed, int firstNumber)
        : m_path(path)
        , m_random(seed)
        , m_number(firstNumber)
        , m_memos(QStringLiteral("ADOTable_qrn"), m_connection, DataFile::memoTable, DataFile::memoFields())
    {
        // As the main window does: a deleted memo goes into the trash in the delete's transaction.
        m_memos.setDeleteKeeper(
            [](Database& db, qint64 memo) { MemoTrash::keep(db, memo, QDateTime::currentDateTime()); });
        // And every change keeps the version it replaces, in the same transaction.
        m_memos.setRowKeeper(std::make_shared<MemoHistory>(MemoIdentity::newId()));
        // As the program's start does: what a killed backup or change of key left half-made goes.
        BackupFolder(m_path).removeLeftovers();
        reopen();
    }

    // Chooses the next step: keeps between 10 and 40 memos, otherwise mostly changes them, and
    // compacts the file, changes its key and backs it up about once in thirty steps each.
    Step plan()
    {
        const int count = m_memos.recordCount();
        if (count >= 10 && m_random() % 30 == 0)
            return {QStringLiteral("compact"), QStringLiteral("-"), QStringLiteral("-")};
        if (count >= 10 && m_random() % 30 == 0)
            return {QStringLiteral("rekey"), QStringLiteral("-"), QStringLiteral("-")};
        if (count >= 10 && m_random() % 30 == 0)
            return {QStringLiteral("backup"), QStringLiteral("-"), QStringLiteral("-")};
        const int roll = int(m_random() % 4);
        if (count < 10 || (count < 40 && roll == 0))
            return {QStringLiteral("add"), QStringLiteral("m%1").arg(m_number), tag()};
        m_memos.moveTo(1 + int(m_random() % unsigned(count)));
        const QString title = m_memos.fieldByName(QStringLiteral("标题")).asString();
        if (count > 40 || roll == 1)
            return {QStringLiteral("delete"), title, QStringLiteral("-")};
        return {QStringLiteral("post"), title, tag()};
    }

    void take(const Step& step)
    {
        if (step.kind == QLatin1String("add")) {
            m_memos.insert();
            m_memos.fieldByName(QStringLiteral("日期")).setAsDate(QDate(2024, 1, 1).addDays(m_number % 365));
            m_memos.fieldByName(QStringLiteral("标题")).setAsString(step.title);
            m_memos.fieldByName(QStringLiteral("内容")).setValue(FieldValue::fromUtf8(contentFor(step.tag)));
            m_memos.fieldByName(QStringLiteral("分组")).setAsInteger(1);
            m_memos.post();
        } else if (step.kind == QLatin1String("post")) {
            m_memos.edit();
            m_memos.fieldByName(QStringLiteral("内容")).setValue(FieldValue::fromUtf8(contentFor(step.tag)));
            m_memos.post();
        } else if (step.kind == QLatin1String("delete")) {
            m_memos.deleteRecord();
        } else if (step.kind == QLatin1String("compact")) {
            // As the main window's "压缩" does: the connection closes, the file is rewritten and
            // moved into place, and everything reopens on the new file.
            m_connection.close();
            Compactor(m_path, m_key).run();
            reopen();
        } else if (step.kind == QLatin1String("rekey")) {
            // As the password dialog does: the file is locked with the password, and its backups
            // with it, or unlocked, which leaves the backups as they are.
            const QString password = m_key == FileKey::builtIn() ? kPassword : QString();
            m_connection.close();
            Rekey(m_path, m_key, FileKey::forPassword(password), passwordDigest(password)).run();
            if (!password.isEmpty())
                BackupRekey(m_path, m_key, FileKey::forPassword(password), passwordDigest(password)).run();
            reopen();
        } else if (step.kind == QLatin1String("backup")) {
            // As the start's backup does, with the file open.
            const BackupFolder folder(m_path);
            const QDateTime taken = nextBackupTime(folder.list());
            folder.backUp(m_key, taken);
            folder.rotate(taken, m_key);
        }
    }

private:
    static QDateTime nextBackupTime(const QList<BackupFolder::Backup>& backups)
    {
        int ahead = 0;
        QDateTime newestReal;
        for (const BackupFolder::Backup& backup : backups) {
            if (backup.taken.date().year() == 2038)
                ++ahead;
            else if (!newestReal.isValid())
                newestReal = backup.taken;
        }
        if (ahead < kBackupsAhead)
            return QDateTime(QDate(2038, ahead + 1, 1), QTime(9, 0), Qt::UTC);
        return newestReal.isValid() ? newestReal.addSecs(60)
                                    : QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);
    }

    // Opens with whichever key the file has: the built-in key first, as the program does.
    void reopen()
    {
        m_key = FileKey::builtIn();
        try {
            m_connection.open(m_path, m_key);
        } catch (const DataError& error) {
            if (!FileKey::isWrongKey(error))
                throw;
            m_key = FileKey::forPassword(kPassword);
            m_connection.open(m_path, m_key);
        }
        m_memos.open();
    }

    QString tag() { return QStringLiteral("m%1").arg(m_number++); }

    QString m_path;
    std::mt19937 m_random;
    int m_number;
    FileKey m_key = FileKey::builtIn();
    Connection m_connection;
    TableView m_memos;
};

} // namespace

int main(int argc, char** argv)
{
    // Never outlive the parent, whatever happens to it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The computer's id is the one of the test that kills it, as the program's is one for all its
    // runs: a compaction's copy it leaves is this computer's own, which the next compaction removes.
    QCoreApplication::setApplicationName(QStringLiteral("tst_crashsafety"));
    if (argc != 4) {
        std::fprintf(stderr, "usage: crash_writer <data file> <seed> <first memo number>\n");
        return 2;
    }
    try {
        Writer writer(QString::fromLocal8Bit(argv[1]), unsigned(std::stoul(argv[2])), std::stoi(argv[3]));
        say("ready\n");
        for (;;) {
            const Step step = writer.plan();
            say(beginLine(step));
            writer.take(step);
            say("done\n");
        }
    } catch (const DataError& e) {
        say(QByteArray("error ") + e.what() + '\n');
        return 1;
    }
}
