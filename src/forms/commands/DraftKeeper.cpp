#include "DraftKeeper.h"

#include "DBMemo.h"
#include "DataError.h"
#include "DraftStore.h"
#include "Field.h"
#include "Filter.h"
#include "Guarded.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "MessagePresenter.h"
#include "Schema.h"
#include "TableView.h"

#include <QEvent>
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

void DraftKeeper::saveNow()
{
    m_timer.stop();
    TableView& memos = m_window.session().memos();
    if (!memos.isEditing() || !memos.connection().isOpen())
        return;
    DraftStore::Draft draft;
    draft.memo = memos.state() == TableView::State::Edit ? memos.rowIdAt(memos.currentRow()) : 0;
    draft.date = memos.fieldByName(Schema::memoDate).value();
    draft.title = memos.fieldByName(Schema::memoTitle).value();
    // The editor may hold text not yet handed to the view: the draft takes what the user sees.
    draft.content = FieldValue::fromString(m_window.memoEditor().toPlainText());
    draft.group = memos.fieldByName(Schema::memoGroup).value();
    try {
        DraftStore(memos.connection()).save(draft);
        m_saved = true;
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
    if (!m_saved)
        return;
    try {
        DraftStore(memos.connection()).clear();
        m_saved = false;
    } catch (const DataError& error) {
        qWarning("The draft could not be removed: %s", error.what());
    }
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
    const std::optional<DraftStore::Draft> draft = store.load();
    if (!draft)
        return;
    const QString question =
        QStringLiteral("找到上次意外退出前未保存的备忘录修改（%1）。\n是否恢复这些修改？选择“否”将丢弃它们。")
            .arg(draft->title.toString());
    if (!MessagePresenter::instance().question(question)) {
        store.clear();
        return;
    }
    m_window.postPendingMemo();
    int row = -1;
    const auto find = [&] {
        for (int i = 0; draft->memo != 0 && i < memos.recordCount(); ++i)
            if (memos.rowIdAt(i) == draft->memo)
                return i;
        return -1;
    };
    row = find();
    if (row < 0 && draft->memo != 0) {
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
    memos.fieldByName(Schema::memoDate).setValue(draft->date);
    memos.fieldByName(Schema::memoTitle).setValue(draft->title);
    memos.fieldByName(Schema::memoContent).setValue(draft->content);
    memos.fieldByName(Schema::memoGroup).setValue(draft->group);
    // Until the restored change is posted or cancelled, the draft stays in the file.
    m_saved = true;
}
