#pragma once

#include "Clock.h"
#include "Compactor.h"
#include "Connection.h"
#include "MemoSession.h"
#include "MemoWindow.h"
#include "SqlCommand.h"

#include <QDate>
#include <QWidget>
#include <functional>

class BackupCommands;
class BothSidesMarks;
class ClickLabel;
class DateViewMenu;
class DraftKeeper;
class FileFollower;
class HistoryCommands;
class MemoCommands;
class SingleInstance;
class TrashCommands;
class TransferCommands;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBMemo;
class GridHint;
class MemoGroups;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TableView;
class ViewSettings;
class WindowPlacement;

// The main window: the memo grid beside the content editor, with two rows of commands above.
// It works on its data file through a MemoSession: the one connection and the views every window
// works through.
class TForm_qrn : public QWidget, public MemoWindow {
    Q_OBJECT
public:
    // The window works on the data file at dataFilePath.
    explicit TForm_qrn(const QString& dataFilePath);
    ~TForm_qrn() override;

    // Connects to the data file and opens the views, then brings back the stored view. Runs at
    // start and again after compaction. Throws when the data file cannot be opened.
    void FormCreate();
    // Offers to create a missing data file at start; false when the user declines.
    bool ensureDataFile();
    // The data file, its key and its views.
    MemoSession& session() override { return m_session; }
    const QString& dataFilePath() const override { return m_session.path(); }
    QWidget& widget() override { return *this; }
    DBGrid& memoGrid() override { return *DBGrid_bg; }
    DBMemo& memoEditor() override { return *DBMemo_nr; }
    GridHint& gridHint() override { return *GridHint_tsh; }
    MemoCommands& memoCommands() override { return *commands; }
    BackupCommands& backups() override { return *backupCommands; }
    QString selectedGroupName() const override;
    QDate currentDate() const override { return today(); }
    void openDataFile() override { FormCreate(); }

private:
    // Declared before the names below, which refer into it.
    MemoSession m_session;

public:
    // Data objects.
    Connection& ADOConnection_qrn = m_session.connection();
    TableView* const ADOTable_yhb = &m_session.account();
    TableView* const ADOTable_chshh = &m_session.settings();
    TableView* const ADOTable_qrn = &m_session.memos();
    TableView* const ADOTable_fz = &m_session.groups();
    TableView* const ADOTable_zhdfz = &m_session.moveTargets();
    SqlCommand ADOQuery{ADOConnection_qrn};

    // Controls, top row.
    QLabel* Label_fz = nullptr;
    DBLookupComboBox* DBLookupComboBox_fz = nullptr;
    QPushButton* Button_zj = nullptr;
    QPushButton* Button_shch = nullptr;
    QPushButton* Button_bc = nullptr;
    ClickLabel* Label_day = nullptr;
    QSpinBox* SpinEdit_day = nullptr;
    QCheckBox* CheckBox_hh = nullptr;
    QCheckBox* CheckBox_qm = nullptr;
    QPushButton* Button_fz = nullptr;
    QPushButton* Button_zt = nullptr;
    QPushButton* Button_ys = nullptr;
    QPushButton* Button_yh = nullptr;
    QPushButton* Button_mm = nullptr;
    QPushButton* Button_gy = nullptr;
    QPushButton* Button_tch = nullptr;
    // Grid, second row and editor.
    DBGrid* DBGrid_bg = nullptr;
    QLabel* Label_zd = nullptr;
    DBLookupComboBox* DBLookupComboBox_zhdfz = nullptr;
    QLabel* Label_ss = nullptr;
    DBComboBox* DBComboBox_sszd = nullptr;
    QLabel* Label_bh = nullptr;
    DBEdit* DBEdit_ssnr = nullptr;
    DBMemo* DBMemo_nr = nullptr;
    // The short notices at the grid's foot: why a command did nothing, or what it did.
    GridHint* GridHint_tsh = nullptr;
    // The memo grid's right-click menu of date views.
    DateViewMenu* dateViews = nullptr;
    // Backups, the trash, export and import, in the grid's and the editor's right-click menus.
    MemoCommands* commands = nullptr;
    // Deleted memos kept in the file's trash, "撤销删除" and "回收站…".
    TrashCommands* trashCommands = nullptr;
    // A memo's earlier versions, "历史版本…".
    HistoryCommands* historyCommands = nullptr;
    // Export, import and merging another copy, behind four of those commands.
    TransferCommands* transfer = nullptr;
    // The grid's mark of the memos a merge found changed on both computers.
    BothSidesMarks* bothSidesMarks = nullptr;
    // The automatic backups and "备份与恢复…".
    BackupCommands* backupCommands = nullptr;
    // The pending memo change kept as a draft, and drafts left by an earlier run offered back.
    DraftKeeper* drafts = nullptr;
    // The hidden menu's two commands, answering Ctrl+S and Ctrl+A anywhere in the window.
    QAction* menu_bc = nullptr;
    QAction* menu_qx = nullptr;

    // Handlers.
    void Button_shchClick();
    void Button_bcClick();
    void menu_bcClick();
    void menu_qxClick();
    void DBMemo_nrDblClick();
    void DBGrid_bgExit();
    void Button_tchClick();
    // Groups: the group filter, adding and moving memos, the groups dialog.
    void DBLookupComboBox_fzClick();
    void Button_zjClick();
    void Label_dayClick();
    void Label_dayMouseMove();
    void DBLookupComboBox_zhdfzClick();
    void Button_fzClick();
    // Account dialogs.
    void Button_yhClick();
    void Button_mmClick();
    // Sorting by column and search.
    void DBGrid_bgTitleClick();
    void shuaxin();
    void DBEdit_ssnrClick();
    void DBEdit_ssnrKeyDown(int key);
    void DBEdit_ssnrDblClick();
    void shaixuan();
    void ADOTable_qrnAfterPost();
    // The grid's right-click date views: the chosen one narrows the memo view from today.
    void DBGrid_bgDateViewClick();
    // The keyboard's ways (the grid's menu, and shortcuts anywhere in the window): the sort of a
    // click on the 日期 or the 标题 column title, the search box, the group selector.
    void menu_rqpxClick();
    void menu_btpxClick();
    void menu_ssClick();
    void menu_xzfzClick();
    // Saved view settings, layout and caption, About box, compaction.
    void restoreSettings();
    void baocun();
    void Button_ztClick();
    void CheckBox_hhClick();
    void CheckBox_qmClick();
    void FormResize();
    void FormPaint();
    void Button_ysClick();
    void Button_gyClick();

    // True while adding a memo is allowed: a group, not "全部", is shown and no search narrows it.
    bool canAdd = false;
    // The number of the group the selector shows, and whether that is the row "全部".
    qint64 selectedGroup() const override;
    bool showsAll() const override;

    // Writes a pending memo change; the close handler runs it first so nothing typed is lost.
    void postPendingMemo() override;

    // Called before each step of a compaction ("压缩") or a change of the file's key; a test throws
    // from it to fail that step.
    Compactor::StepHook compactionHook;
    // The window's clock: today's date for the caption, new memos and the date views; a test sets
    // its own.
    std::function<QDate()> today = &Clock::today;

    // Keeps other programs off the data file; the start-up sets it, and it follows the file when
    // the file under the path becomes another one.
    SingleInstance* singleInstance = nullptr;
    // For an end no one can answer a box at (the session ends, a termination signal): posts the
    // pending memo change and saves the settings, as closing would; a failure goes to standard
    // error, and a change that cannot be posted is kept where the next start offers it back
    // (DraftKeeper::keepUnwritten). Does nothing before the user is in or once the window has
    // closed.
    void saveQuietly();
    // Connects the session to the data file and moves the lock to it; throws when it cannot be
    // opened or another program holds it.
    void connectFile();
    // Reads what another program put under the data file's name or beside it (sync engines).
    FileFollower* follower = nullptr;
    // Closes the data file (the pending memo change and the settings written first), runs job on
    // the closed file and opens it again with the session's key; when job fails, the file is
    // opened again all the same, so the window keeps working, and then job's error is thrown.
    void rewriteDataFile(const std::function<void()>& job) override;
    // The steps of a rewrite under the file's name (compaction, a change of key): the test's hook,
    // and the lock moved to the copy just before it takes the name.
    Compactor::StepHook rewriteSteps() override;
    // Locks a file about to take the data file's name (a new file, a rewrite's copy); throws
    // DataError when another running program holds it.
    void lockNewFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void describeControls();
    void connectHandlers();
    void connectKeys();
    // As a click on the title of field's column: selects the column, then sorts.
    void sortByColumnOf(const QString& field);
    // True when a memo may be added; otherwise a notice says why not.
    bool mayAdd();
    // The notice after a memo went into the trash.
    void memoDeleted();
    // False when the user chose to go back to the window.
    bool FormClose();
    MemoGroups memoGroups() const;
    ViewSettings viewSettings() const;

    WindowPlacement* m_placement = nullptr;
    // True while shaixuan marks and reopens the memo view.
    bool m_marking = false;
    bool m_closed = false;
};

// The one main window, alive for the whole run.
extern TForm_qrn* Form_qrn;
