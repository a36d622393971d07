#include "DraftKeeper.h"

#include "DBMemo.h"
#include "DataError.h"
#include "DraftFile.h"
#include "Field.h"
#include "Filter.h"
#include "Guarded.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "PendingRow.h"
#include "Schema.h"
#include "TableView.h"

#include <QEvent>
#include <QFileInfo>
#include <QWidget>

DraftKeeper::DraftKeeper(MemoWindow& window)
    : QObject(&window.widget())
    , m_window(window)
{
    setObjectName(QStringLiteral("DraftKeeper"));
    m_timer.setSingleShot(true);
    m_timer.setInterval(quietMs);
    connect(&m_timer, &QTimer::timeout, this, &DraftKeeper::saveNow);
    connect(&window.memoEditor(), &QPlainTextEdit::textChanged, this, &DraftKeeper::changed);
    connect(&window.session().memos(), &TableView::fieldChanged, this, &DraftKeeper::changed);
    connect(&window.session().memos(), &TableView::stateChanged, this, &DraftKeeper::stateChanged);
    window.widget().installEventFilter(this);
}

void DraftKeeper::changed()
{
    if (m_window.session().memos().isEditing())
        m_timer.start();
}

DraftStore::Draft DraftKeeper::pendingDraft() const
{
    TableView& memos = m_window.session().memos();
    DraftStore::Draft draft;
    draft.memo = memos.state() == TableView::State::Edit ? memos.rowIdAt(memos.currentRow()) : 0;
    draft.date = memos.fieldByName(Schema::memoDate).value();
    draft.title = memos.fieldByName(Schema::memoTitle).value();
    // The editor may hold text not yet handed to the view: the draft takes what the user sees.
    draft.content = FieldValue::fromString(m_window.memoEditor().toPlainText());
    draft.group = memos.fieldByName(Schema::memoGroup).value();
    return draft;
}

void DraftKeeper::writeDraft()
{
    DraftStore(m_window.session().memos().connection()).save(pendingDraft());
    m_saved = true;
}

void DraftKeeper::saveNow()
{
    m_timer.stop();
    TableView& memos = m_window.session().memos();
    if (!memos.isEditing() || !memos.connection().isOpen())
        return;
    try {
        writeDraft();
    } catch (const DataError& error) {
        // A draft is a safeguard only: the change itself is still pending, and posting it reports
        // what the disk says.
        qWarning("The draft could not be kept: %s", error.what());
    }
}

void DraftKeeper::stateChanged()
{
    TableView& memos = m_window.session().memos();
    if (memos.state() != TableView::State::Browse)
        return;
    // Posted or cancelled: the draft has done its work.
    m_timer.stop();
    dropKeptFiles();
    if (!m_saved)
        return;
    try {
        DraftStore(memos.connection()).clear();
        m_saved = false;
    } catch (const DataError& error) {
        qWarning("The draft could not be removed: %s", error.what());
    }
}

void DraftKeeper::dropKeptFiles(const QString& keep)
{
    for (const QString& path : std::as_const(m_kept)) {
        if (path == keep)
            continue;
        try {
            DraftFile::remove(path);
        } catch (const DataError& error) {
            // Offered again at the next start, where declining it removes it.
            qWarning("The draft file could not be removed: %s", error.what());
        }
    }
    m_kept.clear();
    if (!keep.isEmpty())
        m_kept << keep;
}

bool DraftKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window.widget() && event->type() == QEvent::Show && !m_offered) {
        m_offered = true;
        QTimer::singleShot(0, this, [this] { runGuarded([this] { offerLeftDraft(); }); });
    }
    return QObject::eventFilter(watched, event);
}

void DraftKeeper::offerLeftDraft()
{
    TableView& memos = m_window.session().memos();
    if (!memos.isOpen())
        return;
    DraftStore store(memos.connection());
    if (const std::optional<DraftStore::Draft> draft = store.load()) {
        const std::optional<bool> restoring = MessagePresenter::instance().ask(
            QStringLiteral(
                "找到上次意外退出前未保存的备忘录修改（%1）。\n是否恢复这些修改？选择“否”将丢弃它们。")
                .arg(draft->title.toString()));
        // A question the program's end took away was not answered: the draft waits for the next
        // start, and so do the draft files.
        if (!restoring)
            return;
        if (*restoring) {
            restore(*draft);
            // Until the restored change is posted or cancelled, the draft stays in the file.
            m_saved = true;
        } else {
            store.clear();
        }
    }
    offerKeptFiles();
}

void DraftKeeper::offerKeptFiles()
{
    MemoSession& session = m_window.session();
    for (const QString& path : DraftFile::keptFor(session.path())) {
        const std::optional<DraftStore::Draft> draft = DraftFile::read(path, session.key());
        // One kept under another key (the data file had another password then) waits for the
        // file that opens with it.
        if (!draft)
            continue;
        const std::optional<bool> restoring = MessagePresenter::instance().ask(
            QStringLiteral("找到上次退出时未能写入数据文件的备忘录修改（%1），它已加密保存在：\n%2\n"
                           "是否恢复这些修改？选择“否”将丢弃它们。")
                .arg(draft->title.toString(), path));
        if (!restoring)
            return;
        if (!*restoring) {
            DraftFile::remove(path);
            continue;
        }
        restore(*draft);
        // Restored into the data file: once it is the file's draft, the draft file has done its
        // work; until then it stays, up to the change's post or cancel.
        m_kept << path;
        try {
            writeDraft();
            dropKeptFiles();
        } catch (const DataError& error) {
            qWarning("The restored draft could not be kept in the data file: %s", error.what());
        }
    }
}

void DraftKeeper::restore(const DraftStore::Draft& draft)
{
    TableView& memos = m_window.session().memos();
    m_window.postPendingMemo();
    int row = -1;
    const auto find = [&] {
        for (int i = 0; draft.memo != 0 && i < memos.recordCount(); ++i)
            if (memos.rowIdAt(i) == draft.memo)
                return i;
        return -1;
    };
    row = find();
    if (row < 0 && draft.memo != 0) {
        // The memo is outside the shown group or search: all memos are shown so it can be edited.
        memos.setFilter(Filter::all());
        row = find();
    }
    if (row >= 0) {
        memos.moveTo(row + 1);
        memos.edit();
    } else {
        // A new memo, or one deleted since: the draft becomes a new memo.
        memos.insert();
    }
    memos.fieldByName(Schema::memoDate).setValue(draft.date);
    memos.fieldByName(Schema::memoTitle).setValue(draft.title);
    memos.fieldByName(Schema::memoContent).setValue(draft.content);
    memos.fieldByName(Schema::memoGroup).setValue(draft.group);
}

void DraftKeeper::keepUnwritten()
{
    TableView& memos = m_window.session().memos();
    if (!memos.isOpen() || !memos.isEditing())
        return;
    m_timer.stop();
    MemoSession& session = m_window.session();
    DraftStore::Draft draft = pendingDraft();
    const bool replaced = session.fileReplaced();
    // The draft file names its memo only while the file the change was made on is under the name.
    const bool sameFile = !replaced && QFileInfo::exists(session.path());
    if (!sameFile)
        draft.memo = 0;
    if (replaced && intoReplacingFile())
        return;
    try {
        const QString kept = DraftFile::keep(session.path(), session.key(), draft);
        qWarning("Quorrin: the memo change is kept encrypted in %s; the next start offers it back",
                 qPrintable(kept));
        // It supersedes the earlier states of the change: the draft files, and the data file's
        // draft when the data file takes that.
        dropKeptFiles(kept);
    } catch (const std::exception& error) {
        qWarning("Quorrin: the memo change could not be kept in a draft file: %s", error.what());
        // Last, the data file's own draft, which may take what the memo table refused.
        if (!sameFile) {
            qWarning("Quorrin: the memo change is lost");
            return;
        }
        try {
            writeDraft();
            dropKeptFiles();
        } catch (const std::exception& draftError) {
            qWarning("Quorrin: the memo change is lost: %s", draftError.what());
        }
        return;
    }
    if (sameFile && m_saved) {
        try {
            DraftStore(memos.connection()).clear();
            m_saved = false;
        } catch (const std::exception& error) {
            qWarning("The draft could not be removed: %s", error.what());
        }
    }
}

bool DraftKeeper::intoReplacingFile()
{
    TableView& memos = m_window.session().memos();
    // This run's draft was in the file that has gone.
    m_saved = false;
    try {
        const std::optional<PendingRow> pending = PendingRow::take(memos);
        m_window.openDataFile();
        if (pending)
            pending->restore(memos);
    } catch (const std::exception& error) {
        qWarning("Quorrin: the file now under the data file's name cannot take the memo change: %s",
                 error.what());
        return false;
    }
    try {
        m_window.postPendingMemo();
        return true;
    } catch (const std::exception& error) {
        qWarning("Quorrin: the memo change cannot be written to the file now under the name: %s",
                 error.what());
    }
    try {
        writeDraft();
        // The draft files of the change hold its earlier states.
        dropKeptFiles();
        return true;
    } catch (const std::exception& error) {
        qWarning("Quorrin: the memo change cannot be kept as that file's draft: %s", error.what());
    }
    return false;
}
