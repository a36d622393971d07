#include "FileFollower.h"

#include "BothSidesMarks.h"
#include "ConflictCopies.h"
#include "CopyKey.h"
#include "DataError.h"
#include "Database.h"
#include "ErrorAdvice.h"
#include "FileIdentity.h"
#include "GridHint.h"
#include "Guarded.h"
#include "MemoSession.h"
#include "MessagePresenter.h"
#include "SingleInstance.h"
#include "Statement.h"
#include "Unit_qrn.h"
#include "WindowSnapshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <optional>
#include <utility>

namespace {

// What came in stays beside the grid a little longer than a hint: it may say two things.
constexpr int kFollowedHintMs = 10000;
// Looks at a file that would not open before the error is shown.
constexpr int kTries = 10;

QString identityText(const QString& path)
{
    const std::optional<FileIdentity> identity = FileIdentity::of(path);
    return identity ? QStringLiteral("%1:%2").arg(identity->device).arg(identity->inode) : QString();
}

} // namespace

FileFollower::FileFollower(TForm_qrn& window)
    : QObject(&window)
    , m_window(window)
{
    m_timer.setInterval(lookMs);
    connect(&m_timer, &QTimer::timeout, this, &FileFollower::look);
    // A sync engine renames its finished copy into the folder: the folder's notice comes at once.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { QTimer::singleShot(0, this, &FileFollower::look); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this,
            [this] { QTimer::singleShot(0, this, &FileFollower::look); });
    m_timer.start();
}

bool FileFollower::mayFollow() const
{
    // A window whose last read found no file to open looks again, its views closed meanwhile.
    return !m_busy && m_window.isVisible() && (m_window.session().isOpen() || m_snapshot) &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void FileFollower::rebase()
{
    m_dataVersion = dataVersion();
    m_salt = Database::saltOf(m_window.dataFilePath());
}

void FileFollower::followFailedWrite()
{
    m_postAfter = true;
    QTimer::singleShot(0, this, &FileFollower::look);
    if (QFileInfo::exists(m_window.dataFilePath()))
        return;
    // Nothing under the name yet: a sync engine puts its copy there in a moment. A file still
    // missing then was moved or deleted, and the user is told, the change still pending.
    QTimer::singleShot(missingMs, this, [this] {
        if (QFileInfo::exists(m_window.dataFilePath()) || !m_window.session().isOpen())
            return;
        try {
            m_window.session().connection().database().checkSameFile();
        } catch (const std::exception& e) {
            MessagePresenter::instance().error(ErrorAdvice::text(e));
        }
    });
}

void FileFollower::look()
{
    if (!mayFollow())
        return;
    {
        const QScopedValueRollback busy(m_busy, true);
        runGuarded([this] {
            try {
                if (m_snapshot) {
                    // The last read found no file to open: the window opens the one there now.
                    reopen();
                } else if (!followReplaced()) {
                    followChanged();
                }
                // Conflict copies go into the file under the name: while it is not there (a sync
                // engine moves this computer's copy aside first, then puts the one it keeps in
                // its place), they wait.
                if (!m_window.session().fileReplaced() && QFileInfo::exists(m_window.dataFilePath()))
                    mergeCopies();
            } catch (const DataError& e) {
                // Replaced again meanwhile (the sync engine brought a newer copy), or caught between
                // the engine's two renames with no file to open: the next look reads what is there
                // then. A file that will not open for a while is an error to show.
                const bool retry = ErrorAdvice::isFileReplaced(e) || (m_snapshot && ++m_tries < kTries);
                if (!retry)
                    throw;
                QTimer::singleShot(lookMs, this, &FileFollower::look);
                return;
            }
            m_tries = 0;
        });
    }
    watch();
}

void FileFollower::watch()
{
    const QFileInfo data(m_window.dataFilePath());
    if (!m_watcher.directories().contains(data.absolutePath()))
        m_watcher.addPath(data.absolutePath());
    if (data.exists() && !m_watcher.files().contains(data.absoluteFilePath()))
        m_watcher.addPath(data.absoluteFilePath());
}

QList<FileKey> FileFollower::knownKeys() const
{
    return QList<FileKey>{m_window.session().key()} + m_keys;
}

qint64 FileFollower::dataVersion() const
{
    if (!m_window.session().isOpen())
        return -1;
    Statement version(m_window.session().connection().database(), QStringLiteral("PRAGMA data_version"));
    return version.step() ? version.columnInt(0) : -1;
}

bool FileFollower::followReplaced()
{
    MemoSession& session = m_window.session();
    if (!session.fileReplaced())
        return false;
    const QString path = session.path();
    const QString identity = identityText(path);
    if (m_refused.contains(identity))
        return false;
    // A copy of the file the window has open (a sync engine copies it byte for byte) keeps its key
    // with its salt; one with another salt was re-keyed or compacted elsewhere, and a password
    // another computer set or changed while this one was away is asked for once.
    const QByteArray salt = Database::saltOf(path);
    const std::optional<FileKey> key =
        !salt.isEmpty() && salt == m_salt
            ? std::optional<FileKey>(session.key())
            : CopyKey::find(&m_window, path, knownKeys(),
                            QStringLiteral("数据文件在另一台电脑上改用了另一个密码。请输入现在的密码："));
    // Replaced again, or gone, while the question was up: the next look reads what is there then.
    if (!key && identityText(path) != identity)
        return false;
    if (!key) {
        m_refused.insert(identity);
        m_window.gridHint().showHint(
            QStringLiteral("没有读取换了密码的数据文件：这里的修改不能保存，请重新启动 Quorrin 并输入新密码"),
            kFollowedHintMs);
        return false;
    }
    // The key the file had stays known: the conflict copy a sync engine keeps of this computer's
    // last changes has it.
    if (!(session.key() == *key) && !m_keys.contains(session.key()))
        m_keys << session.key();
    reread([&] { session.setKey(*key); });
    return true;
}

bool FileFollower::followChanged()
{
    const qint64 version = dataVersion();
    if (m_dataVersion < 0 || version == m_dataVersion) {
        m_dataVersion = version;
        return false;
    }
    reread({});
    return true;
}

void FileFollower::reread(const std::function<void()>& between)
{
    m_snapshot.emplace(m_window);
    m_window.bothSidesMarks->forget();
    if (between) {
        try {
            between();
        } catch (...) {
            // The file stays open as it was, with the change pending in the view.
            m_snapshot.reset();
            throw;
        }
    }
    m_window.session().close();
    reopen();
}

void FileFollower::reopen()
{
    MemoSession& session = m_window.session();
    if (!session.isOpen())
        m_window.connectFile();
    session.openViews();
    if (m_window.singleInstance)
        m_window.singleInstance->releaseLetGo();
    const int met = std::exchange(m_snapshot, std::nullopt)->putBack();
    if (std::exchange(m_postAfter, false))
        m_window.postPendingMemo();
    rebase();
    const int marked = m_window.bothSidesMarks->reload();
    if (met > 0)
        m_window.gridHint().showHint(BothSidesMarks::hint(marked), kFollowedHintMs);
    emit followed();
}

void FileFollower::mergeCopies()
{
    const QString path = m_window.dataFilePath();
    struct Copy {
        QString path;
        FileKey key;
    };
    std::vector<Copy> copies;
    const std::optional<FileIdentity>& open = m_window.session().connection().database().fileIdentity();
    for (const QString& copy : ConflictCopies::of(path)) {
        // The file the window has open, moved aside by the sync engine: merged once the window
        // reads the file now under the name.
        if (m_refused.contains(copy) || (open && FileIdentity::of(copy) == open))
            continue;
        // Asked once: a copy whose password the user did not give stays where it is.
        const std::optional<FileKey> key =
            CopyKey::find(&m_window, copy, knownKeys(),
                          QStringLiteral("另一台电脑的修改保存在 %1，它用另一个密码加密。请输入它的密码：")
                              .arg(QFileInfo(copy).fileName()));
        if (!key) {
            if (QFileInfo::exists(copy))
                m_refused.insert(copy);
            continue;
        }
        copies.push_back({copy, *key});
    }
    if (copies.empty())
        return;
    MemoMerge::Result total;
    reread([&] {
        Database& db = m_window.session().connection().database();
        for (const Copy& copy : copies) {
            total += MemoMerge(db).from(copy.path, copy.key);
            // Merged: into the backups folder, so it is neither merged again nor lost.
            ConflictCopies::putAway(path, copy.path);
        }
    });
    if (total.nothing())
        return;
    QString text = total.summary(QStringLiteral("另一台电脑"));
    if (const int marked = m_window.bothSidesMarks->reload(); marked > 0)
        text += QLatin1Char('\n') + BothSidesMarks::hint(marked);
    m_window.gridHint().showHint(text, kFollowedHintMs);
}
