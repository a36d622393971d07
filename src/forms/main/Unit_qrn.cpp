#include "Unit_qrn.h"

#include "BackupCommands.h"
#include "BothSidesMarks.h"
#include "ClickLabel.h"
#include "ColumnSort.h"
#include "CombinedSearchMarks.h"
#include "ContentWaitProgress.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "DataSize.h"
#include "DateViewMenu.h"
#include "DraftKeeper.h"
#include "ErrorAdvice.h"
#include "FileFollower.h"
#include "Filter.h"
#include "Fonts.h"
#include "GridHint.h"
#include "Guarded.h"
#include "MainLayout.h"
#include "MemoGroups.h"
#include "MemoSearch.h"
#include "MessagePresenter.h"
#include "PasswordDigest.h"
#include "Schema.h"
#include "SingleInstance.h"
#include "TableView.h"
#include "TrashCommands.h"
#include "Unit_dl.h"
#include "Unit_fz.h"
#include "Unit_gy.h"
#include "Unit_xgmm.h"
#include "Unit_xgyhm.h"
#include "ViewSettings.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

TForm_qrn* Form_qrn = nullptr;

TForm_qrn::TForm_qrn(const QString& dataFilePath)
    : m_session(dataFilePath)
{
    setObjectName(QStringLiteral("Form_qrn"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quorrin"));
    setFont(Fonts::sans(11));
    // The design place and outer size; the settings row brings back the user's own.
    move(259, 134);
    resize(866, 580);
    m_placement = new WindowPlacement(this);
    m_placement->setSmallestFrame({500, 231});
    ADOTable_qrn->setContentsWaitProgress(ContentWaitProgress(this));
    createControls();
    connectHandlers();
    connectKeys();
    // A file another program put under the data file's name is read as it appears, and at once
    // when a write finds it there.
    follower = new FileFollower(*this);
    ErrorAdvice::setFileReplacedHandler([this] {
        if (!follower->mayFollow())
            return false;
        follower->followFailedWrite();
        return true;
    });
    // The pending memo change kept as a draft in the file, and one a crash left offered back.
    drafts = new DraftKeeper(*this);
    backupCommands = new BackupCommands(*this);
}

TForm_qrn::~TForm_qrn()
{
    // A login dialog still waiting is a window of its own, not a child, that works on this
    // window's account: it goes with the window. The session's views go with the members, before
    // the base class deletes the controls on them, which let go of a view that is gone.
    delete Form_dl;
    if (Form_qrn == this)
        Form_qrn = nullptr;
    ErrorAdvice::setFileReplacedHandler({});
}

void TForm_qrn::connectHandlers()
{
    connect(Button_shch, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_shchClick));
    connect(Button_bc, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_bcClick));
    connect(Button_tch, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_tchClick));
    connect(menu_bc, &QAction::triggered, this, guard(this, &TForm_qrn::menu_bcClick));
    connect(menu_qx, &QAction::triggered, this, guard(this, &TForm_qrn::menu_qxClick));
    connect(DBMemo_nr, &DBMemo::doubleClicked, this, guard(this, &TForm_qrn::DBMemo_nrDblClick));

    connect(DBLookupComboBox_fz, &DBLookupComboBox::clicked, this,
            guard(this, &TForm_qrn::DBLookupComboBox_fzClick));
    connect(Button_zj, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_zjClick));
    connect(Label_day, &ClickLabel::clicked, this, guard(this, &TForm_qrn::Label_dayClick));
    connect(Label_day, &ClickLabel::mouseMoved, this, guard(this, &TForm_qrn::Label_dayMouseMove));
    connect(DBLookupComboBox_zhdfz, &DBLookupComboBox::clicked, this,
            guard(this, &TForm_qrn::DBLookupComboBox_zhdfzClick));
    connect(Button_fz, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_fzClick));

    connect(Button_yh, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_yhClick));
    connect(Button_mm, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_mmClick));

    connect(DBGrid_bg, &DBGrid::titleClicked, this, guard(this, &TForm_qrn::DBGrid_bgTitleClick));
    connect(dateViews, &DateViewMenu::chosen, this, guard(this, &TForm_qrn::DBGrid_bgDateViewClick));
    connect(DBEdit_ssnr, &DBEdit::clicked, this, guard(this, &TForm_qrn::DBEdit_ssnrClick));
    connect(DBEdit_ssnr, &DBEdit::doubleClicked, this, guard(this, &TForm_qrn::DBEdit_ssnrDblClick));
    connect(DBEdit_ssnr, &QLineEdit::returnPressed, this,
            [this] { runGuarded([this] { DBEdit_ssnrKeyDown(13); }); });
    connect(ADOTable_qrn, &TableView::afterPost, this, guard(this, &TForm_qrn::ADOTable_qrnAfterPost));

    connect(Button_zt, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_ztClick));
    connect(CheckBox_hh, &QCheckBox::clicked, this, guard(this, &TForm_qrn::CheckBox_hhClick));
    connect(CheckBox_qm, &QCheckBox::clicked, this, guard(this, &TForm_qrn::CheckBox_qmClick));
    connect(Button_ys, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_ysClick));
    connect(Button_gy, &QPushButton::clicked, this, guard(this, &TForm_qrn::Button_gyClick));

    connect(DBGrid_bg, &DBGrid::exited, this, guard(this, &TForm_qrn::DBGrid_bgExit));
}

bool TForm_qrn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget && widget->window() == this && key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_S || key->key() == Qt::Key_A))
            return true; // not accepted by the control: the window's shortcut runs
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm_qrn::ensureDataFile()
{
    if (QFileInfo::exists(dataFilePath()))
        return true;
    // A first start, not an error: one question that says where the file will be made.
    if (!MessagePresenter::instance().question(
            QStringLiteral("还没有数据文件。是否在以下位置创建新的数据文件？\n%1").arg(dataFilePath())))
        return false;
    // The user's data folder may not exist yet on a first start.
    if (!QDir().mkpath(QFileInfo(dataFilePath()).absolutePath()))
        throw DataError(QStringLiteral("无法创建文件夹：%1").arg(QFileInfo(dataFilePath()).absolutePath()));
    // The new file is locked while it is built, so it is never under its name unlocked: the link
    // that puts it there keeps the file, and with it the lock.
    DataFile::createFresh(dataFilePath(), QByteArray(kDataFileKey), QStringLiteral("Quorrin"),
                          passwordDigest({}), [this](const QString& building) { lockNewFile(building); });
    return true;
}

void TForm_qrn::connectFile()
{
    m_session.connect();
    // The file just opened may be another than the one locked at start (made fresh, compacted,
    // put in its place): the lock goes with it.
    if (singleInstance && !singleInstance->follow(dataFilePath())) {
        m_session.close();
        throw DataError(QStringLiteral("另一个正在运行的 Quorrin 正在使用数据文件 %1").arg(dataFilePath()));
    }
}

void TForm_qrn::FormCreate()
{
    bothSidesMarks->forget();
    connectFile();
    m_session.openViews();
    if (singleInstance)
        singleInstance->releaseLetGo();
    follower->rebase();
    restoreSettings();
    shuaxin();
    // The stored group choice takes effect as if the user had picked it.
    DBLookupComboBox_fzClick();
    // Back to the memo that was current when the window last closed.
    ADOTable_qrn->moveBy(int(ADOTable_chshh->fieldByName(Schema::settingsRow).asInteger()));
    // Memos a merge found changed on both computers, not looked at since: marked, and told of.
    if (const int marked = bothSidesMarks->reload(); marked > 0)
        GridHint_tsh->showHint(BothSidesMarks::hint(marked), 10000);
}

qint64 TForm_qrn::selectedGroup() const
{
    return ADOTable_chshh->fieldByName(Schema::settingsGroup).asInteger();
}

bool TForm_qrn::showsAll() const
{
    return selectedGroupName() == Schema::allGroups;
}

QString TForm_qrn::selectedGroupName() const
{
    return DBLookupComboBox_fz->currentText();
}

MemoGroups TForm_qrn::memoGroups() const
{
    return MemoGroups(DBLookupComboBox_fz, ADOTable_qrn, DBGrid_bg);
}

void TForm_qrn::DBLookupComboBox_fzClick()
{
    // A selector whose group was deleted first falls back to "全部" (or the first group), so the
    // filter, canAdd and new memos follow the name it shows.
    if (memoGroups().fallBack())
        canAdd = false;
    if (!showsAll()) {
        canAdd = true;
        ADOTable_qrn->setFilter(Filter::group(selectedGroup()));
    } else {
        ADOTable_qrn->setFilter(Filter::all());
    }
}

void TForm_qrn::Button_zjClick()
{
    if (mayAdd())
        memoGroups().addMemo(today(), selectedGroup());
}

void TForm_qrn::Label_dayClick()
{
    if (mayAdd())
        memoGroups().addMemo(today().addDays(MemoGroups::dayOffset(SpinEdit_day)), selectedGroup());
}

bool TForm_qrn::mayAdd()
{
    // The button looks usable either way: a notice says what stands in the way.
    const QString refusal =
        MemoGroups::addRefusal(DBLookupComboBox_fz->currentIndex() >= 0, showsAll(), canAdd);
    if (!refusal.isEmpty())
        GridHint_tsh->showHint(refusal);
    return refusal.isEmpty();
}

void TForm_qrn::Label_dayMouseMove()
{
    Label_day->setToolTip(MemoGroups::dayHint(MemoGroups::dayOffset(SpinEdit_day)));
}

void TForm_qrn::DBLookupComboBox_zhdfzClick()
{
    // The selector has written the picked group into the current memo.
    if (ADOTable_qrn->isEditing())
        ADOTable_qrn->post();
}

void TForm_qrn::Button_fzClick()
{
    // A file put under the name meanwhile is read first: the dialog writes into it.
    follower->look();
    const bool showedAll = showsAll();
    Form_fz = new TForm_fz(this, ADOTable_fz, ADOTable_zhdfz);
    Form_fz->exec();
    // The dialog may have deleted the shown group, or given "全部" to it or taken it away: the
    // filter and canAdd follow what the selector shows now.
    if (DBLookupComboBox_fz->currentIndex() < 0 || showsAll() != showedAll)
        DBLookupComboBox_fzClick();
}

void TForm_qrn::Button_yhClick()
{
    follower->look();
    // The dialog frees itself when it closes.
    Form_xgyhm = new TForm_xgyhm(*ADOTable_yhb, this);
    Form_xgyhm->exec();
}

void TForm_qrn::Button_mmClick()
{
    follower->look();
    Form_xgmm = new TForm_xgmm(*this);
    Form_xgmm->exec();
}

void TForm_qrn::DBGrid_bgTitleClick()
{
    const QString field = DBGrid_bg->gridModel()->column(DBGrid_bg->selectedColumn()).field;
    // Sorting re-reads the rows: a change still pending is written first so nothing typed is lost.
    postPendingMemo();
    ADOTable_qrn->setSort(ColumnSort::afterClick(ADOTable_qrn->sort(), field));
    shuaxin();
}

void TForm_qrn::shuaxin()
{
    DataGridModel* grid = DBGrid_bg->gridModel();
    const QString spec = ADOTable_qrn->sort();
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString& field = grid->column(column).field;
        // A narrowing date view shows in the date column's title, after the field name.
        grid->setColumnTitle(column, field == Schema::memoDate
                                         ? DateViewMenu::columnTitle(field, spec, dateViews->view())
                                         : ColumnSort::title(field, spec));
    }
}

void TForm_qrn::DBGrid_bgDateViewClick()
{
    ADOTable_qrn->setDateRange(DateViewMenu::range(dateViews->view(), today()));
    shuaxin();
}

void TForm_qrn::DBEdit_ssnrClick()
{
    const QString text = DBEdit_ssnr->text();
    if (text.isEmpty()) {
        DBLookupComboBox_fzClick();
        return;
    }
    canAdd = false;
    const Filter filter =
        MemoSearch::filterFor(DBComboBox_sszd->currentText(), text, showsAll(), selectedGroup());
    if (filter.kind() == Filter::Kind::Marked)
        shaixuan();
    ADOTable_qrn->setFilter(filter);
}

void TForm_qrn::DBEdit_ssnrKeyDown(int key)
{
    if (key == 13)
        DBEdit_ssnrClick();
}

void TForm_qrn::DBEdit_ssnrDblClick()
{
    DBEdit_ssnr->selectAll();
}

void TForm_qrn::shaixuan()
{
    // Posting below raises the after-post notification, which must not mark and reopen in between.
    const QScopedValueRollback marking(m_marking, true);
    postPendingMemo();
    // The marks are worked out on the rows in memory; only those that change are written, in one
    // transaction, and the view is rebuilt under its filter and sort as after a reopen.
    CombinedSearchMarks::set(*ADOTable_qrn, selectedGroup(), DBEdit_ssnr->text());
}

void TForm_qrn::ADOTable_qrnAfterPost()
{
    if (m_marking || ADOTable_qrn->filter() != Filter::marked())
        return;
    // An edit may have made the memo match or no longer match: mark again, then come back to the
    // same position in the same order.
    const int position = ADOTable_qrn->recNo();
    const QString sort = ADOTable_qrn->sort();
    shaixuan();
    ADOTable_qrn->setSort(sort);
    shuaxin();
    ADOTable_qrn->first();
    ADOTable_qrn->moveBy(position - 1);
}

ViewSettings TForm_qrn::viewSettings() const
{
    return ViewSettings(ADOTable_chshh, ADOTable_qrn,
                        {m_placement, SpinEdit_day, CheckBox_hh, CheckBox_qm, DBMemo_nr});
}

void TForm_qrn::restoreSettings()
{
    viewSettings().restore();
}

void TForm_qrn::baocun()
{
    viewSettings().save();
}

void TForm_qrn::Button_ztClick()
{
    viewSettings().chooseFont(this);
}

void TForm_qrn::CheckBox_hhClick()
{
    viewSettings().wrapClicked();
}

void TForm_qrn::CheckBox_qmClick()
{
    viewSettings().onTopClicked();
}

void TForm_qrn::FormPaint()
{
    setWindowTitle(MainLayout::caption(today()));
}

void TForm_qrn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm_qrn::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    FormPaint();
}

void TForm_qrn::Button_ysClick()
{
    const qint64 before = QFileInfo(dataFilePath()).size();
    trashCommands->purgeOld();
    rewriteDataFile([this] { m_session.compactClosed(rewriteSteps()); });
    GridHint_tsh->showHint(
        QStringLiteral("压缩完成：%1 → %2")
            .arg(DataSize::text(before), DataSize::text(QFileInfo(dataFilePath()).size())));
}

Compactor::StepHook TForm_qrn::rewriteSteps()
{
    // The copy is locked before it takes the data file's place, so no start slips in.
    const QString copy = m_session.rewriteCopyPath();
    return [this, copy](Compactor::Step step) {
        if (compactionHook)
            compactionHook(step);
        if (step == Compactor::Step::Rename)
            lockNewFile(copy);
    };
}

void TForm_qrn::lockNewFile(const QString& path)
{
    // The lock is taken on the file itself and stays on it through the rename.
    if (singleInstance && !singleInstance->follow(path))
        throw DataError(QStringLiteral("Cannot lock %1: another program holds it").arg(path));
}

void TForm_qrn::rewriteDataFile(const std::function<void()>& job)
{
    // Nothing typed is lost when the views close with the connection.
    postPendingMemo();
    baocun();
    m_session.rewrite(job, [this](bool jobFailed) {
        // After a failure the window reopens all the same, so it keeps working and can be closed;
        // then the job's error is reported.
        if (jobFailed)
            runGuarded([this] { FormCreate(); });
        else
            FormCreate();
    });
}

void TForm_qrn::Button_gyClick()
{
    (new TForm_gy(this))->exec();
}

void TForm_qrn::Button_shchClick()
{
    if (ADOTable_qrn->recordCount() < 1)
        return;
    // A pending new row is only dropped: nothing goes into the trash.
    const bool stored = ADOTable_qrn->state() != TableView::State::Insert;
    ADOTable_qrn->deleteRecord();
    if (stored)
        memoDeleted();
}

void TForm_qrn::memoDeleted()
{
    GridHint_tsh->showHint(QStringLiteral("已删除，Ctrl+Z 可撤销"), 3000);
}

void TForm_qrn::Button_bcClick()
{
    if (ADOTable_qrn->isEditing())
        ADOTable_qrn->post();
}

void TForm_qrn::menu_bcClick()
{
    Button_bcClick();
}

void TForm_qrn::menu_qxClick()
{
    DBMemo_nr->selectAll();
}

void TForm_qrn::DBMemo_nrDblClick()
{
    DBMemo_nr->selectAll();
}

void TForm_qrn::DBGrid_bgExit()
{
    if (!DBGrid_bg->hasFocusWithin() && ADOTable_qrn->isEditing())
        ADOTable_qrn->post();
}

void TForm_qrn::Button_tchClick()
{
    close();
}

void TForm_qrn::postPendingMemo()
{
    if (ADOTable_qrn->isOpen())
        ADOTable_qrn->checkBrowseMode();
}

bool TForm_qrn::FormClose()
{
    // A file a sync engine put in the data file's place is read first, so the change goes into it.
    if (m_session.fileReplaced())
        runGuarded([this] { follower->followReplaced(); });
    try {
        postPendingMemo();
    } catch (const std::exception& e) {
        // The change cannot be written: the user may throw it away and close, or go back to the
        // window (the default) and keep it, to copy the text or try again.
        if (!MessagePresenter::instance().discard(
                QStringLiteral("无法保存对当前备忘的修改：\n%1\n\n放弃这些修改并关闭窗口，还是返回窗口？")
                    .arg(ErrorAdvice::text(e)))) {
            return false;
        }
        ADOTable_qrn->cancel();
    }
    // Settings that cannot be saved are reported and the window closes all the same: the memo data
    // is written by now, and a window that cannot be closed would trap the user.
    runGuarded([this] { baocun(); });
    return true;
}

void TForm_qrn::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}

void TForm_qrn::saveQuietly()
{
    if (m_closed || !isVisible())
        return;
    try {
        postPendingMemo();
    } catch (const std::exception& e) {
        qWarning("Quorrin: %s", qUtf8Printable(ErrorAdvice::text(e)));
        // What was typed must outlive the program all the same.
        drafts->keepUnwritten();
    }
    try {
        baocun();
    } catch (const std::exception& e) {
        qWarning("Quorrin: %s", qUtf8Printable(ErrorAdvice::text(e)));
    }
}
