/*
 * Moves memos between the data file and other files: export to CSV, Markdown or text, import from
 * CSV or text, and the merge of another data file. Each command asks for a file, posts the pending
 * memo change before it reads or writes memos, and works under a progress display. Import and
 * merge write to the database directly, past the open views, so reopenViews has to follow them
 * before the window shows the result. The file dialogs share m_folder, so each starts where the
 * last one ended.
 */
#include "TransferCommands.h"

#include "BothSidesMarks.h"
#include "BoxOwner.h"
#include "ContentWaitProgress.h"
#include "CopyKey.h"
#include "DBLookupComboBox.h"
#include "DataError.h"
#include "Database.h"
#include "GridHint.h"
#include "Guarded.h"
#include "ImportDialog.h"
#include "MemoCommands.h"
#include "MemoExport.h"
#include "MemoHistory.h"
#include "MemoImport.h"
#include "MemoMerge.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "Schema.h"
#include "TableView.h"
#include "WorkProgress.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString exportFilters = QStringLiteral("CSV 文件 (*.csv);;Markdown 文件 (*.md);;文本文件 (*.txt)");
// Runs parallel to exportFilters: the ending at an index belongs to the filter at the same index,
// so the two must be changed together.
const QStringList filterEndings = {QStringLiteral("csv"), QStringLiteral("md"), QStringLiteral("txt")};

// The memos a view shows, in its order, each group by name.
std::vector<MemoRecord> shownMemos(const TableView& memos, const TableView& groups)
{
    // Group names by number, gathered once so that each memo needs only a lookup instead of a
    // search through the groups.
    QHash<qint64, QString> names;
    const int number = groups.fieldIndex(Schema::groupNumber);
    const int name = groups.fieldIndex(Schema::groupName);
    for (int row = 0; row < groups.recordCount(); ++row) {
        const QString groupName = groups.valueAt(row, name).toString();
        const qint64 groupNumber = groups.valueAt(row, number).toInt();
        // The row standing for all groups is no memo's group and is passed over; when a number
        // occurs twice, the first name stays.
        if (groupName != Schema::allGroups && !names.contains(groupNumber))
            names.insert(groupNumber, groupName);
    }
    const int date = memos.fieldIndex(Schema::memoDate);
    const int title = memos.fieldIndex(Schema::memoTitle);
    const int content = memos.fieldIndex(Schema::memoContent);
    const int group = memos.fieldIndex(Schema::memoGroup);
    std::vector<MemoRecord> out;
    out.reserve(size_t(memos.recordCount()));
    for (int row = 0; row < memos.recordCount(); ++row) {
        const FieldValue groupValue = memos.valueAt(row, group);
        // A memo with no group and one whose number has no name both come out with an empty group
        // name, the latter because the lookup returns an empty string.
        out.push_back({memos.valueAt(row, date).toString(), memos.valueAt(row, title).toString(),
                       memos.valueAt(row, content).toString(),
                       groupValue.isNull() ? QString() : names.value(groupValue.toInt())});
    }
    return out;
}

// A merge's line beside the grid stays a little longer than a hint: it may say two things.
constexpr int kMergedHintMs = 10000;

} // namespace

TransferCommands::TransferCommands(MemoWindow& window, BothSidesMarks& marks)
    : QObject(&window.widget())
    , m_window(window)
    , m_marks(marks)
{
    connect(window.memoCommands().exportShown, &QAction::triggered, this,
            guard(this, &TransferCommands::exportShown));
    connect(window.memoCommands().exportAll, &QAction::triggered, this,
            guard(this, &TransferCommands::exportAll));
    connect(window.memoCommands().importMemos, &QAction::triggered, this,
            guard(this, &TransferCommands::importMemos));
    connect(window.memoCommands().mergeFile, &QAction::triggered, this,
            guard(this, &TransferCommands::mergeFile));
}

void TransferCommands::exportShown()
{
    exportMemos(true);
}

void TransferCommands::exportAll()
{
    exportMemos(false);
}

void TransferCommands::exportMemos(bool shownOnly)
{
    // What is being typed belongs to the memo: it is written first, so the export holds it.
    m_window.postPendingMemo();
    QFileDialog dialog(&m_window.widget(),
                       shownOnly ? QStringLiteral("导出显示的备忘") : QStringLiteral("导出全部备忘"),
                       startFolder(), exportFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(
        QStringLiteral("Quorrin 备忘 %1.csv").arg(m_window.currentDate().toString(Qt::ISODate)));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Taken before the result is looked at, so a folder the user browsed to is remembered even
    // when the dialog is cancelled.
    m_folder = dialog.directory().absolutePath();
    if (!chosen)
        return;
    QString path = dialog.selectedFiles().front();
    const QString filter = dialog.selectedNameFilter();
    // A typed name can carry a path of its own, so the chosen file's folder replaces the dialog's.
    m_folder = QFileInfo(path).absolutePath();
    // A name without a known ending takes the one of the chosen filter.
    if (!MemoExport::formatFor(path)) {
        // With the Markdown filter chosen the index is 1, and "notes" becomes "notes.md". A filter
        // not found in the list gives -1, which falls back to index 0, CSV.
        const qsizetype index = exportFilters.split(QStringLiteral(";;")).indexOf(filter);
        path += QLatin1Char('.') + filterEndings.value(index < 0 ? 0 : int(index));
    }
    // The shown memos' contents may still be being read in the background.
    if (shownOnly)
        m_window.session().memos().ensureContentsLoaded(ContentWaitProgress(&m_window.widget()));
    // The shown memos come from the views, in the order on the screen; an export of everything
    // reads the database, whatever group or search is shown.
    const std::vector<MemoRecord> memos =
        shownOnly ? shownMemos(m_window.session().memos(), m_window.session().groups())
                  : MemoExport::read(m_window.session().connection().database());
    bool saved = false;
    {
        // The progress closes with the work, before the box that says it is done.
        WorkProgress progress(&m_window.widget(), QStringLiteral("正在导出 %1 条备忘…").arg(memos.size()));
        // The format is dereferenced unchecked: the path either had a known ending or was given
        // one above. This holds only while formatFor knows every entry of filterEndings.
        saved = MemoExport::save(path, *MemoExport::formatFor(path), memos, progress);
    }
    if (!saved)
        return;
    MessagePresenter::instance().information(
        QStringLiteral("已导出 %1 条备忘到 %2").arg(memos.size()).arg(QDir::toNativeSeparators(path)));
}

void TransferCommands::importMemos()
{
    QFileDialog files(&m_window.widget(), QStringLiteral("导入"), startFolder(),
                      QStringLiteral("可导入的文件 (*.csv *.txt);;CSV 文件 (*.csv);;文本文件 (*.txt)"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFiles);
    const bool chosen = files.exec() == QDialog::Accepted;
    m_folder = files.directory().absolutePath();
    const QStringList paths = chosen ? files.selectedFiles() : QStringList();
    if (paths.isEmpty())
        return;
    m_folder = QFileInfo(paths.front()).absolutePath();
    // The case of the ending does not matter, so "A.CSV" counts as well; files with another ending
    // are treated as text.
    const qsizetype csvCount = std::count_if(paths.begin(), paths.end(), [](const QString& path) {
        return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    });
    // Refuses two CSV files as well as one CSV among text files. Past this point a csvCount of 1
    // means that the CSV is the only path, which is why paths.front() can be read as the CSV
    // below.
    if (csvCount > 0 && paths.size() > 1) {
        MessagePresenter::instance().information(
            QStringLiteral("一次只能导入一个 CSV 文件；文本文件可以一次选多个。"));
        return;
    }
    MemoImport import;
    if (csvCount == 1) {
        QFile file(paths.front());
        if (!file.open(QIODevice::ReadOnly))
            throw DataError(QStringLiteral("无法读取文件 %1：%2").arg(paths.front(), file.errorString()));
        import = MemoImport::fromCsv(file.readAll());
    } else {
        import = MemoImport::fromTextFiles(paths, m_window.currentDate());
    }
    // Left empty when all groups are shown, as there is then no single group on the screen to name
    // to the dialog.
    const QString shownGroup = m_window.showsAll() ? QString() : m_window.selectedGroupName();
    ImportDialog dialog(import, shownGroup,
                        QStringLiteral("导入 %1").arg(m_window.currentDate().toString(Qt::ISODate)),
                        &m_window.widget());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Posted only once the import is accepted, so leaving either dialog keeps the typed change
    // pending; it still comes before the write to the database.
    m_window.postPendingMemo();
    bool done = false;
    {
        WorkProgress progress(&m_window.widget(),
                              QStringLiteral("正在导入 %1 条备忘…").arg(import.memos().size()));
        // The write takes the group settled in the dialog, which is given the selector's group
        // number to work from, and the session's history.
        done =
            import.write(m_window.session().connection().database(),
                         dialog.fallback(m_window.selectedGroup()), progress, &m_window.session().history());
    }
    // An import that was not carried through leaves the views as they are and shows no message.
    if (!done)
        return;
    reopenViews();
    MessagePresenter::instance().information(QStringLiteral("已导入 %1 条备忘").arg(import.memos().size()));
}

void TransferCommands::mergeFile()
{
    // What is being typed is written first: the merge compares the memo as it is.
    m_window.postPendingMemo();
    QFileDialog files(&m_window.widget(), QStringLiteral("合并数据文件"), startFolder(),
                      QStringLiteral("数据文件 (*.dat);;所有文件 (*)"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    const bool chosen = files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty();
    m_folder = files.directory().absolutePath();
    if (!chosen)
        return;
    const QString path = files.selectedFiles().front();
    m_folder = QFileInfo(path).absolutePath();
    // Only a starting value, which keyOf replaces with the key it finds; when it finds none, the
    // merge does not begin.
    FileKey key = FileKey::builtIn();
    if (!keyOf(path, key))
        return;
    MemoMerge::Result result;
    {
        // Without "取消": the merge is one transaction that runs to its end; a busy bar after each
        // memo written keeps the window answering.
        const WorkProgress progress(&m_window.widget(), QStringLiteral("合并数据文件"),
                                    QStringLiteral("正在合并数据文件…"), QString());
        MemoMerge merge(m_window.session().connection().database());
        qint64 steps = 0;
        // The step count only grows and the total is passed as 0, since the number of steps is not
        // known here.
        merge.afterStep = [&] {
            progress(++steps, 0);
        };
        result = merge.from(path, key);
    }
    reopenViews();
    // Reloaded after the merge has ended and the views are open again, so the count takes in what
    // the merge wrote.
    const int marked = m_marks.reload();
    // The summary always shows; the hint about marks goes on a second line, and only when there
    // are marks.
    QString text = result.summary();
    if (marked > 0)
        text += QLatin1Char('\n') + BothSidesMarks::hint(marked);
    m_window.gridHint().showHint(text, kMergedHintMs);
}

bool TransferCommands::keyOf(const QString& path, FileKey& key)
{
    // The session's own key is handed over as a candidate, as a copy of this data file may well
    // share it; the text is the question for a password when another is needed. No result leaves
    // key unchanged.
    const std::optional<FileKey> found = CopyKey::find(
        &m_window.widget(), path, {m_window.session().key()},
        QStringLiteral("%1 用另一个密码加密。请输入它的密码：").arg(QFileInfo(path).fileName()));
    if (found)
        key = *found;
    return found.has_value();
}

QString TransferCommands::startFolder() const
{
    // The remembered folder may have been removed or unplugged since the last dialog, so it is
    // tested each time.
    if (!m_folder.isEmpty() && QFileInfo(m_folder).isDir())
        return m_folder;
    // The first time (and when the last folder is gone): the user's documents, made if missing,
    // so the dialog neither falls back to the working folder nor offers the folder's name as a file.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return documents;
    // Reached when the system names no documents folder or it cannot be created.
    return QDir::homePath();
}

void TransferCommands::reopenViews()
{
    TableView& memos = m_window.session().memos();
    // Keeps the place in the list, not the memo: recNo counts from 1, so position 5 becomes a move
    // by 4 from the first row. Memos added ahead of it can put a different one there.
    const int position = memos.recNo();
    m_window.session().groups().close();
    m_window.session().groups().open();
    m_window.session().moveTargets().close();
    m_window.session().moveTargets().open();
    memos.close();
    memos.open();
    memos.moveBy(position - 1);
}
