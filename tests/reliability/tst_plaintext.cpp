#include "BackupCommands.h"
#include "BackupCopy.h"
#include "BackupFolder.h"
#include "Compactor.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"
#include "UserInput.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Texts typed into the window; none may be found in any file unencrypted. Unusual enough that
// none turns up by chance in encrypted bytes.
const QStringList kBeforeCompaction = {"QrnMarkTitleAlpha7351", "QrnMarkBodyBravo2846", "机密标题甲乙丙丁",
                                       "绝密正文戊己庚辛"};
const QStringList kAfterCompaction = {"QrnMarkTitleDelta9043", "QrnMarkBodyEcho1529", "隐私标题子丑寅卯",
                                      "保密内容辰巳午未"};
const QString kSearchMarker = "搜索秘密QrnFind";
// A memo deleted: it lives on in the trash, inside the file.
const QStringList kTrashed = {"QrnMarkTrashFox6602", "回收站机密辰巳午未"};

struct Encoded {
    QString marker;
    const char* encoding;
    QByteArray bytes;
};

QList<Encoded> encodings(const QStringList& markers)
{
    QList<Encoded> result;
    for (const QString& marker : markers)
        for (const char* name : {"UTF-8", "UTF-16LE", "GB18030"}) {
            QStringEncoder encoder(name);
            QByteArray bytes = encoder.encode(marker);
            if (!encoder.isValid() || encoder.hasError())
                qFatal("cannot encode in %s", name);
            result << Encoded{marker, name, bytes};
        }
    return result;
}

// "marker (encoding) in file" for every marker found in any file under folder.
QStringList findMarkers(const QString& folder, const QList<Encoded>& encoded, int& files, qint64& bytes)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << "unreadable: " + path;
            continue;
        }
        const QByteArray content = file.readAll();
        ++files;
        bytes += content.size();
        for (const Encoded& e : encoded)
            if (content.contains(e.bytes))
                found << QString("%1 (%2) in %3").arg(e.marker, e.encoding, path);
    }
    return found;
}

bool closeMain()
{
    QPointer<TForm_qrn> window = Form_qrn;
    const bool accepted = window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return accepted && !window;
}

// Adds a memo with "增加", types its title over the placeholder in the grid and its content into
// the editor, and saves.
void addMemo(const QString& title, const QString& content)
{
    QTest::mouseClick(Form_qrn->Button_zj, Qt::LeftButton);
    DBGrid* grid = Form_qrn->DBGrid_bg;
    grid->editCurrentCell();
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    QVERIFY(editor);
    UserInput::replaceText(editor, title);
    // Leaving the grid writes the title.
    Form_qrn->DBMemo_nr->setFocus();
    UserInput::type(Form_qrn->DBMemo_nr, content);
    QTest::mouseClick(Form_qrn->Button_bc, Qt::LeftButton);
    QCOMPARE(Form_qrn->ADOTable_qrn->state(), TableView::State::Browse);
}

} // namespace

// Nothing typed into Quorrin reaches the disk unencrypted: not the data file, not a journal or
// temporary file beside it, not the automatic backups in their folder beside it, not the temporary folder
// (which this process points at a folder of its own before anything starts, so whatever the engine puts there
// is seen).
class tst_plaintext : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { delete Form_qrn; }

    void scannerFindsEveryEncoding()
    {
        const QList<Encoded> encoded = encodings({"机密标题甲乙丙丁", "QrnMarkTitleAlpha7351"});
        QTemporaryDir dir;
        for (int i = 0; i < encoded.size(); ++i) {
            QFile f(dir.filePath(QString("f%1").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("noise" + encoded[i].bytes + "noise");
        }
        int files = 0;
        qint64 bytes = 0;
        const QStringList found = findMarkers(dir.path(), encoded, files, bytes);
        QCOMPARE(files, int(encoded.size()));
        for (int i = 0; i < encoded.size(); ++i)
            QVERIFY(found.contains(
                QString("%1 (%2) in %3")
                    .arg(encoded[i].marker, encoded[i].encoding, dir.filePath(QString("f%1").arg(i)))));
    }

    void noPlaintextAtRest()
    {
        TestDataFile file(false);
        RecordingPresenter boxes;
        boxes.answers = {true}; // create the missing data file
        QCOMPARE(Startup::launch(file.programPath()), 0);
        QCOMPARE(boxes.log.size(), 1);
        QVERIFY(boxes.log[0].startsWith("question: "));
        boxes.log.clear();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file.dataPath()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QVERIFY(QTest::qWaitForWindowExposed(Form_qrn));

        addMemo(kBeforeCompaction[0], kBeforeCompaction[1]);
        addMemo(kBeforeCompaction[2], kBeforeCompaction[3]);
        // Compaction, with a look at its copy just before it replaces the data file.
        const QList<Encoded> early = encodings(kBeforeCompaction);
        int files = 0;
        qint64 bytes = 0;
        QStringList found;
        bool copySeen = false;
        Form_qrn->compactionHook = [&](Compactor::Step step) {
            if (step != Compactor::Step::Rename)
                return;
            copySeen = QFile::exists(Compactor::temporaryPathFor(file.dataPath()));
            found += findMarkers(file.dir(), early, files, bytes);
        };
        QTest::mouseClick(Form_qrn->Button_ys, Qt::LeftButton);
        QVERIFY(copySeen);
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 2);
        addMemo(kAfterCompaction[0], kAfterCompaction[1]);
        addMemo(kAfterCompaction[2], kAfterCompaction[3]);
        addMemo(kTrashed[0], kTrashed[1]);
        QTest::mouseClick(Form_qrn->Button_shch, Qt::LeftButton);
        // The search text goes into the settings row.
        Form_qrn->DBEdit_ssnr->setFocus(Qt::TabFocusReason);
        UserInput::type(Form_qrn->DBEdit_ssnr, kSearchMarker);
        QTest::keyClick(Form_qrn->DBEdit_ssnr, Qt::Key_Return);
        // The automatic backup, made as at a day's first start, in the folder beside the data file.
        Form_qrn->backupCommands->startDelayMs = 0;
        Form_qrn->backupCommands->backUpAtStart();
        QCoreApplication::processEvents();
        Form_qrn->backupCommands->waitForBackup();
        const QList<BackupFolder::Backup> backups = BackupFolder(file.dataPath()).list();
        QCOMPARE(backups.size(), 1);
        QCOMPARE(BackupCopy::check(backups[0].path, FileKey::builtIn()), 4);
        QVERIFY(closeMain());
        QVERIFY2(boxes.log.isEmpty(), qPrintable(boxes.log.join('\n')));

        // Every marker is in the file, readable with the key: the scan below is not vacuous.
        QStringList stored;
        for (const QVariantList& row : file.rows("SELECT 标题, 内容 FROM Quorrin ORDER BY rowid"))
            stored << row[0].toString() << row[1].toString();
        QCOMPARE(stored, kBeforeCompaction + kAfterCompaction);
        QCOMPARE(file.scalar("SELECT 搜索内容 FROM 初始化").toString(), kSearchMarker);
        QCOMPARE(file.rows("SELECT 标题, 内容 FROM 回收站"),
                 (QList<QVariantList>{{kTrashed[0], kTrashed[1]}}));
        QCOMPARE(QFileInfo(file.dataPath()).permissions() & 0x0077, QFileDevice::Permissions());

        const QStringList markers =
            kBeforeCompaction + kAfterCompaction + QStringList{kSearchMarker} + kTrashed;
        const QList<Encoded> encoded = encodings(markers);
        QCOMPARE(QDir::tempPath(), qEnvironmentVariable("TMPDIR"));
        found += findMarkers(QDir::tempPath(), encoded, files, bytes);
        if (!file.dir().startsWith(QDir::tempPath() + '/'))
            found += findMarkers(file.dir(), encoded, files, bytes);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // The data file alone is left beside the program: no journal or copy.
        QCOMPARE(QDir(file.dir()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QFileInfo(file.dataPath()).fileName()});
        qInfo("QUORRIN-FIGURE: no plaintext at rest: %d files, %lld bytes scanned for %d markers in 3 "
              "encodings, none found (%d in the backups folder); fresh data file mode 0600",
              files, bytes, int(markers.size()),
              int(QDir(BackupFolder::pathFor(file.dataPath())).entryList(QDir::Files).size()));
    }
};

// The temporary folder is set before anything (Qt or the database engine) reads it.
int main(int argc, char** argv)
{
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty())
        folder = "/tmp";
    folder += "/quorrin-plaintext-XXXXXX";
    if (!::mkdtemp(folder.data()))
        qFatal("cannot create a temporary folder");
    qputenv("TMPDIR", folder);
    // No mask narrows what files are created with: a file made readable to others would show.
    ::umask(0);
    int status = 0;
    {
        QApplication app(argc, argv);
        QTEST_DISABLE_KEYPAD_NAVIGATION
        tst_plaintext test;
        status = QTest::qExec(&test, argc, argv);
    }
    QDir(QString::fromLocal8Bit(folder)).removeRecursively();
    return status;
}

#include "tst_plaintext.moc"
