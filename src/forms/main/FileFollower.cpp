#include "FileFollower.h"

#include "BothSidesMarks.h"
#include "ConflictCopies.h"
#include "CopyKey.h"
#include "Database.h"
#include "FileIdentity.h"
#include "GridHint.h"
#include "Guarded.h"
#include "MemoSession.h"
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
    return !m_busy && m_window.isVisible() && m_window.session().isOpen() &&
           !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void FileFollower::rebase()
{
    m_dataVersion = dataVersion();
}

void FileFollower::followFailedWrite()
{
    m_postAfter = true;
    QTimer::singleShot(0, this, &FileFollower::look);
}

void FileFollower::look()
{
    if (!mayFollow())
        return;
    {
        const QScopedValueRollback busy(m_busy, true);
        runGuarded([this] {
            if (!followReplaced())
                followChanged();
            mergeCopies();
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
    std::optional<FileKey> key;
    for (const FileKey& tried : {session.key(), FileKey::builtIn()})
        if (!key && CopyKey::opensWith(path, tried))
            key = tried;
    if (!key) {
        // Another computer set or changed the password while this one was away.
        key = CopyKey::find(&m_window, path, session.key(),
                            QStringLiteral("数据文件在另一台电脑上改用了另一个密码。请输入现在的密码："));
        if (!key) {
            m_refused.insert(identity);
            m_window.gridHint().showHint(
                QStringLiteral(
                    "没有读取换了密码的数据文件：这里的修改不能保存，请重新启动 Quorrin 并输入新密码"),
                kFollowedHintMs);
            return false;
        }
    }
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
    MemoSession& session = m_window.session();
    WindowSnapshot snapshot(m_window);
    m_window.bothSidesMarks->forget();
    if (between)
        between();
    session.close();
    m_window.connectFile();
    session.openViews();
    const int met = snapshot.putBack();
    if (std::exchange(m_postAfter, false))
        m_window.postPendingMemo();
    m_dataVersion = dataVersion();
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
    for (const QString& copy : ConflictCopies::of(path)) {
        if (m_refused.contains(copy))
            continue;
        // Asked once: a copy whose password the user did not give stays where it is.
        const std::optional<FileKey> key =
            CopyKey::find(&m_window, copy, m_window.session().key(),
                          QStringLiteral("另一台电脑的修改保存在 %1，它用另一个密码加密。请输入它的密码：")
                              .arg(QFileInfo(copy).fileName()));
        if (!key) {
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
            const MemoMerge::Result result = MemoMerge(db).from(copy.path, copy.key);
            total.memosAdded += result.memosAdded;
            total.memosChanged += result.memosChanged;
            total.memosDeleted += result.memosDeleted;
            total.memosChangedOnBoth += result.memosChangedOnBoth;
            total.groupsAdded += result.groupsAdded;
            total.groupsRenamed += result.groupsRenamed;
            total.versionsAdded += result.versionsAdded;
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
