#include "Unit_qrn.h"

#include "Accessible.h"
#include "BackupCommands.h"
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
#include "Database.h"
#include "DateViewMenu.h"
#include "DraftKeeper.h"
#include "ErrorAdvice.h"
#include "Field.h"
#include "FileIdentity.h"
#include "Filter.h"
#include "Fonts.h"
#include "Guarded.h"
#include "MainLayout.h"
#include "MemoCommands.h"
#include "MemoGroups.h"
#include "MemoSearch.h"
#include "MessagePresenter.h"
#include "PasswordDigest.h"
#include "PendingRow.h"
#include "Placement.h"
#include "Schema.h"
#include "SingleInstance.h"
#include "TableView.h"
#include "TransferCommands.h"
#include "TrashCommands.h"
#include "Unit_dl.h"
#include "Unit_fz.h"
#include "Unit_gy.h"
#include "Unit_xgmm.h"
#include "Unit_xgyhm.h"
#include "ViewSettings.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <functional>

TForm_qrn* Form_qrn = nullptr;

TForm_qrn::TForm_qrn(const QString& dataFilePath)
    : m_dataFilePath(dataFilePath)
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
    createDataObjects();
    createControls();
    connectHandlers();
    ErrorAdvice::setFileReplacedHandler([this] { reopenReplacedFile(); });
    // The pending memo change kept as a draft in the file, and one a crash left offered back.
    new DraftKeeper(*this);
    backupCommands = new BackupCommands(*this);
}

TForm_qrn::~TForm_qrn()
{
    // A login dialog still waiting is a window of its own that works on this window's account view:
    // it must not outlive the view.
    delete Form_dl;
    // Members such as the connection are destroyed before the base class deletes the children, so
    // the children go here: the controls first, as they read the views, then the views, which
    // detach from the connection as they go.
    while (auto* control = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete control;
    while (auto* view = findChild<TableView*>(QString(), Qt::FindDirectChildrenOnly))
        delete view;
    if (Form_qrn == this)
        Form_qrn = nullptr;
    ErrorAdvice::setFileReplacedHandler({});
}

void TForm_qrn::createDataObjects()
{
    ADOTable_yhb = new TableView(QStringLiteral("ADOTable_yhb"), ADOConnection_qrn, DataFile::accountTable,
                                 DataFile::accountFields(), this);
    ADOTable_chshh = new TableView(QStringLiteral("ADOTable_chshh"), ADOConnection_qrn,
                                   DataFile::settingsTable, DataFile::settingsFields(), this);
    ADOTable_qrn = new TableView(QStringLiteral("ADOTable_qrn"), ADOConnection_qrn, DataFile::memoTable,
                                 DataFile::memoFields(), this);
    ADOTable_qrn->setContentsWaitProgress(ContentWaitProgress(this));
    ADOTable_fz = new TableView(QStringLiteral("ADOTable_fz"), ADOConnection_qrn, DataFile::groupTable,
                                DataFile::groupFields(), this);
    ADOTable_zhdfz = new TableView(QStringLiteral("ADOTable_zhdfz"), ADOConnection_qrn, DataFile::groupTable,
                                   DataFile::groupFields(), this);
    ADOTable_zhdfz->setFilter(Filter::nameIsNot(Schema::allGroups));
}

void TForm_qrn::createControls()
{
    const QFont song12 = Fonts::song(12);
    const QFont song13 = Fonts::song(13);
    const auto label = [&](const char* name, const QString& text, int left, int top, const QFont& font) {
        auto* l = new QLabel(text, this);
        l->setFont(font);
        return placeControl(l, name, left, top);
    };
    const auto button = [&](const char* name, const QString& text, const QString& hint, int left, int width) {
        auto* b = new QPushButton(text, this);
        b->setFont(song12);
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::StrongFocus);
        return placeControl(b, name, left, 3, width, 23);
    };
    const auto checkBox = [&](const char* name, const QString& text, const QString& hint, int left,
                              int width) {
        auto* c = new QCheckBox(text, this);
        c->setFont(song12);
        c->setToolTip(hint);
        // The design size, which the layout's arithmetic counts on. Where the style wants more
        // room for box and text, the gap between them gives way.
        const int excess = c->sizeHint().width() - width;
        if (excess > 0) {
            const int spacing = c->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c);
            c->setStyleSheet(
                QStringLiteral("QCheckBox { spacing: %1px; }").arg(std::max(0, spacing - excess)));
        }
        return placeControl(c, name, left, 7, width, 13);
    };

    Label_fz = label("Label_fz", QStringLiteral("分组"), 7, 8, song13);
    DBLookupComboBox_fz = placeControl(new DBLookupComboBox(this), "DBLookupComboBox_fz", 34, 5, 92, 20);
    DBLookupComboBox_fz->setFont(song12);
    Button_zj = button("Button_zj", QStringLiteral("增加"), {}, 130, 46);
    Button_shch = button("Button_shch", QStringLiteral("删除"), {}, 177, 46);
    Button_bc = button("Button_bc", QStringLiteral("保存"), {}, 224, 46);
    Label_day = new ClickLabel(QStringLiteral("天数"), this);
    Label_day->setFont(song12);
    placeControl(Label_day, "Label_day", 275, 9);
    Label_day->setCursor(Qt::PointingHandCursor);
    SpinEdit_day = placeControl(new QSpinBox(this), "SpinEdit_day", 302, 4, 49, 21);
    SpinEdit_day->setFont(song12);
    SpinEdit_day->setRange(INT_MIN, INT_MAX);
    SpinEdit_day->setValue(31);
    CheckBox_hh = checkBox("CheckBox_hh", QStringLiteral("自动换行"), QStringLiteral("自动换行"), 422, 70);
    CheckBox_hh->setChecked(true);
    CheckBox_qm =
        checkBox("CheckBox_qm", QStringLiteral("最前面"), QStringLiteral("窗口保持最前面"), 489, 59);
    Button_fz = button("Button_fz", QStringLiteral("分组"), QStringLiteral("设置分组"), 554, 43);
    Button_zt = button("Button_zt", QStringLiteral("字体"), QStringLiteral("设置字体"), 598, 43);
    Button_ys = button("Button_ys", QStringLiteral("压缩"), QStringLiteral("压缩数据文件"), 642, 43);
    Button_yh = button("Button_yh", QStringLiteral("用户"), QStringLiteral("修改用户名"), 686, 43);
    Button_mm = button("Button_mm", QStringLiteral("密码"), QStringLiteral("修改密码"), 730, 43);
    Button_gy = button("Button_gy", QStringLiteral("关于"), QStringLiteral("关于Quorrin"), 774, 43);
    Button_tch = button("Button_tch", QStringLiteral("退出"), QStringLiteral("退出系统"), 818, 43);

    DBGrid_bg = placeControl(new DBGrid(this), "DBGrid_bg", 1, 29, 350, 550);
    DBGrid_bg->setFont(song12);
    DBGrid_bg->horizontalHeader()->setFont(Fonts::sans(11));
    // The date column is as wide as a full date needs in the grid's font.
    QStringList dates;
    const QString dateSample = DataGridModel::dateText(QDate(2000, 12, 28));
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        dates << QString(dateSample).replace(QRegularExpression(QStringLiteral("\\d")), digit);
    DBGrid_bg->bind(ADOTable_qrn, {{Schema::memoDate, Schema::memoDate, DBGrid_bg->columnWidthFor(dates)},
                                   {Schema::memoTitle, Schema::memoTitle, 251}});
    DBGrid_bg->setDeleteCheck([] { return true; });
    dateViews = new DateViewMenu(DBGrid_bg);

    Label_zd = placeControl(new QLabel(QStringLiteral("转到->"), this), "Label_zd", 362, 31, 40, 13);
    Label_zd->setFont(song13);
    Label_zd->setToolTip(QStringLiteral("移动当前记录到"));
    Label_zd->setFixedHeight(std::max(13, Label_zd->sizeHint().height()));
    DBLookupComboBox_zhdfz =
        placeControl(new DBLookupComboBox(this), "DBLookupComboBox_zhdfz", 526, 28, 92, 20);
    DBLookupComboBox_zhdfz->setFont(song12);
    Label_ss = label("Label_ss", QStringLiteral("搜索"), 627, 32, song13);
    DBComboBox_sszd = placeControl(new DBComboBox(this), "DBComboBox_sszd", 657, 27, 49, 20);
    DBComboBox_sszd->setFont(song12);
    DBComboBox_sszd->addItems({Schema::memoTitle, Schema::memoContent, Schema::searchBoth});
    DBComboBox_sszd->setFallbackIndex(0);
    Label_bh = label("Label_bh", QStringLiteral("包含"), 737, 32, song13);
    DBEdit_ssnr = placeControl(new DBEdit(this), "DBEdit_ssnr", 766, 28, 96, 21);
    DBEdit_ssnr->setFont(Fonts::sans(11));
    DBMemo_nr = placeControl(new DBMemo(this), "DBMemo_nr", 357, 50, 507, 529);
    DBMemo_nr->setFont(Fonts::song(14));
    DBMemo_nr->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    DBMemo_nr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo_nr->bind(ADOTable_qrn, Schema::memoContent);
    // The commands' menus need both the grid and the editor.
    commands = new MemoCommands(this, DBGrid_bg, DBMemo_nr);
    trashCommands = new TrashCommands(*this);
    transfer = new TransferCommands(*this);

    DBLookupComboBox_fz->bind(ADOTable_chshh, Schema::settingsGroup, ADOTable_fz, Schema::groupNumber,
                              Schema::groupName);
    DBLookupComboBox_zhdfz->bind(ADOTable_qrn, Schema::memoGroup, ADOTable_zhdfz, Schema::groupNumber,
                                 Schema::groupName);
    DBComboBox_sszd->bind(ADOTable_chshh, Schema::settingsSearchField);
    DBEdit_ssnr->bind(ADOTable_chshh, Schema::settingsSearchText);

    // The labels' text centred on the controls beside them.
    centreLabelOn(Label_fz, DBLookupComboBox_fz);
    centreLabelOn(Label_day, SpinEdit_day);
    centreLabelOn(Label_zd, DBLookupComboBox_zhdfz);
    centreLabelOn(Label_ss, DBComboBox_sszd);
    centreLabelOn(Label_bh, DBEdit_ssnr);
    // The narrow selectors keep room for a two-character group name: the style's text padding
    // gives way first.
    for (QComboBox* selector :
         {static_cast<QComboBox*>(DBLookupComboBox_fz), static_cast<QComboBox*>(DBLookupComboBox_zhdfz)})
        selector->setStyleSheet(QStringLiteral("QComboBox { padding-left: 2px; padding-right: 0px; }"));
    describeControls();

    const QList<QWidget*> tabOrder = {DBLookupComboBox_fz, Button_zj,   Button_shch, Button_bc,
                                      SpinEdit_day,        CheckBox_hh, CheckBox_qm, Button_fz,
                                      Button_zt,           Button_ys,   Button_yh,   Button_mm,
                                      Button_gy,           Button_tch,  DBGrid_bg,   DBLookupComboBox_zhdfz,
                                      DBComboBox_sszd,     DBEdit_ssnr, DBMemo_nr};
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    menu_bc = new QAction(QStringLiteral("保存"), this);
    menu_bc->setObjectName(QStringLiteral("menu_bc"));
    menu_bc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menu_bc->setShortcutContext(Qt::WindowShortcut);
    addAction(menu_bc);
    menu_qx = new QAction(QStringLiteral("全选"), this);
    menu_qx->setObjectName(QStringLiteral("menu_qx"));
    menu_qx->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    menu_qx->setShortcutContext(Qt::WindowShortcut);
    addAction(menu_qx);
    // The window's own shortcuts come before a control's use of the same keys (a line edit's
    // select-all, say), wherever the focus is.
    qApp->installEventFilter(this);
}

void TForm_qrn::describeControls()
{
    // What a screen reader says for each control: its name, then what it does.
    const std::pair<QWidget*, std::pair<const char*, const char*>> texts[] = {
        {DBLookupComboBox_fz, {"分组", "选择要显示的分组，“全部”显示所有备忘录"}},
        {Button_zj, {"增加", "在当前分组中增加一条今天的备忘录"}},
        {Button_shch, {"删除", "删除当前备忘录"}},
        {Button_bc, {"保存", "保存当前备忘录的修改"}},
        {Label_day, {"天数", "点击增加一条若干天以后的备忘录"}},
        {SpinEdit_day, {"天数", "增加备忘录时向后推的天数"}},
        {CheckBox_hh, {"自动换行", "内容按编辑框的宽度自动换行"}},
        {CheckBox_qm, {"最前面", "窗口保持最前面"}},
        {Button_fz, {"分组", "设置分组"}},
        {Button_zt, {"字体", "设置字体"}},
        {Button_ys, {"压缩", "压缩数据文件"}},
        {Button_yh, {"用户", "修改用户名"}},
        {Button_mm, {"密码", "修改密码"}},
        {Button_gy, {"关于", "关于Quorrin"}},
        {Button_tch, {"退出", "退出系统"}},
        {DBGrid_bg, {"备忘录列表", "备忘录的日期和标题；Tab 在单元格之间移动，Ctrl+Tab 离开列表"}},
        {Label_zd, {"转到", "移动当前记录到"}},
        {DBLookupComboBox_zhdfz, {"转到分组", "把当前备忘录移动到所选分组"}},
        {DBComboBox_sszd, {"搜索字段", "在标题、内容或两者中搜索"}},
        {DBEdit_ssnr, {"搜索内容", "要搜索的文字，按回车开始搜索"}},
        {DBMemo_nr, {"内容", "当前备忘录的内容"}},
    };
    for (const auto& [control, text] : texts)
        describe(control, QString::fromUtf8(text.first), QString::fromUtf8(text.second));
    Label_fz->setAccessibleDescription(QStringLiteral("分组选择框的标签"));
    Label_ss->setAccessibleDescription(QStringLiteral("搜索字段的标签"));
    Label_bh->setAccessibleDescription(QStringLiteral("搜索内容的标签"));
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
    if (QFileInfo::exists(m_dataFilePath))
        return true;
    // A first start, not an error: one question that says where the file will be made.
    if (!MessagePresenter::instance().question(
            QStringLiteral("还没有数据文件。是否在以下位置创建新的数据文件？\n%1").arg(m_dataFilePath)))
        return false;
    // The user's data folder may not exist yet on a first start.
    if (!QDir().mkpath(QFileInfo(m_dataFilePath).absolutePath()))
        throw DataError(QStringLiteral("无法创建文件夹：%1").arg(QFileInfo(m_dataFilePath).absolutePath()));
    DataFile::createFresh(m_dataFilePath, QByteArray(kDataFileKey), QStringLiteral("Quorrin"),
                          passwordDigest({}));
    return true;
}

void TForm_qrn::FormCreate()
{
    ADOConnection_qrn.open(m_dataFilePath, fileKey);
    // The file just opened may be another than the one locked at start (made fresh, compacted,
    // put in its place): the lock goes with it.
    if (singleInstance && !singleInstance->follow(m_dataFilePath)) {
        ADOConnection_qrn.close();
        throw DataError(QStringLiteral("另一个正在运行的 Quorrin 正在使用数据文件 %1").arg(m_dataFilePath));
    }
    ADOTable_yhb->open();
    ADOTable_chshh->open();
    ADOTable_qrn->open();
    ADOTable_fz->open();
    ADOTable_zhdfz->open();
    restoreSettings();
    shuaxin();
    // The stored group choice takes effect as if the user had picked it.
    DBLookupComboBox_fzClick();
    // Back to the memo that was current when the window last closed.
    ADOTable_qrn->moveBy(int(ADOTable_chshh->fieldByName(Schema::settingsRow).asInteger()));
}

qint64 TForm_qrn::selectedGroup() const
{
    return ADOTable_chshh->fieldByName(Schema::settingsGroup).asInteger();
}

bool TForm_qrn::showsAll() const
{
    return DBLookupComboBox_fz->currentText() == Schema::allGroups;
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
    if (canAdd && !showsAll())
        memoGroups().addMemo(today(), selectedGroup());
}

void TForm_qrn::Label_dayClick()
{
    if (canAdd && !showsAll())
        memoGroups().addMemo(today().addDays(MemoGroups::dayOffset(SpinEdit_day)), selectedGroup());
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
    // The dialog frees itself when it closes.
    Form_xgyhm = new TForm_xgyhm(*ADOTable_yhb, this);
    Form_xgyhm->exec();
}

void TForm_qrn::Button_mmClick()
{
    Form_xgmm = new TForm_xgmm(*ADOTable_yhb, this);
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
        QString title = ColumnSort::title(field, spec);
        // A narrowing date view shows in the date column's title, after the field name.
        if (field == Schema::memoDate)
            title.insert(field.size(), DateViewMenu::titleSuffix(dateViews->view()));
        grid->setColumnTitle(column, title);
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

void TForm_qrn::FormResize()
{
    MainLayout::Widths w;
    w.labelGroup = Label_fz->width();
    w.labelDay = Label_day->width();
    w.checkWrap = CheckBox_hh->width();
    w.checkOnTop = CheckBox_qm->width();
    w.labelMoveTo = Label_zd->width();
    w.labelSearch = Label_ss->width();
    w.searchField = DBComboBox_sszd->width();
    w.labelContains = Label_bh->width();
    w.dateColumn = DBGrid_bg->columnWidth(0);
    const MainLayout l = MainLayout::compute(width(), height(), w);
    // Tops and heights stay as designed, apart from the grid's and the editor's heights.
    const auto put = [](QWidget* widget, const MainLayout::Span& span, int height = -1) {
        widget->setGeometry(span.left, widget->y(), span.width, height < 0 ? widget->height() : height);
    };
    put(Label_fz, l.labelGroup);
    put(DBLookupComboBox_fz, l.groupSelector);
    put(Button_zj, l.leftButtons[0]);
    put(Button_shch, l.leftButtons[1]);
    put(Button_bc, l.leftButtons[2]);
    put(Label_day, l.labelDay);
    put(SpinEdit_day, l.spinner);
    put(CheckBox_hh, l.checkWrap);
    put(CheckBox_qm, l.checkOnTop);
    CheckBox_hh->setVisible(l.checkBoxesVisible);
    CheckBox_qm->setVisible(l.checkBoxesVisible);
    QPushButton* const right[] = {Button_fz, Button_zt, Button_ys, Button_yh,
                                  Button_mm, Button_gy, Button_tch};
    for (int i = 0; i < MainLayout::kRightButtons; ++i)
        put(right[i], l.rightButtons[size_t(i)]);
    put(DBGrid_bg, {DBGrid_bg->x(), l.gridWidth}, l.gridHeight);
    DBGrid_bg->setColumnWidth(1, l.titleColumnWidth);
    put(Label_zd, l.labelMoveTo);
    put(DBLookupComboBox_zhdfz, l.moveToSelector);
    put(Label_ss, l.labelSearch);
    put(DBComboBox_sszd, l.searchField);
    put(Label_bh, l.labelContains);
    put(DBEdit_ssnr, l.searchText);
    put(DBMemo_nr, l.editor, l.editorHeight);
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
    trashCommands->purgeOld();
    rewriteDataFile([this] {
        // A file made before the memo list had its index gets it here, so it opens as fast as a new
        // one from now on.
        {
            Database db(m_dataFilePath, fileKey);
            DataFile::addMemoListIndex(db);
        }
        Compactor(m_dataFilePath, fileKey).run(rewriteSteps());
    });
}

Compactor::StepHook TForm_qrn::rewriteSteps()
{
    // The copy is locked before it takes the data file's place, so no start slips in.
    const QString copy = Compactor::temporaryPathFor(FileIdentity::targetPath(m_dataFilePath));
    return [this, copy](Compactor::Step step) {
        if (compactionHook)
            compactionHook(step);
        if (step == Compactor::Step::Rename && singleInstance)
            singleInstance->follow(copy);
    };
}

void TForm_qrn::rewriteDataFile(const std::function<void()>& job)
{
    // Nothing typed is lost when the views close with the connection.
    postPendingMemo();
    baocun();
    ADOConnection_qrn.close();
    std::exception_ptr failure;
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        FormCreate();
        return;
    }
    // The data file is still a complete one: everything reopens on it so the window keeps working
    // and can be closed, and then the job's error is reported.
    runGuarded([this] { FormCreate(); });
    std::rethrow_exception(failure);
}

void TForm_qrn::Button_gyClick()
{
    (new TForm_gy(this))->exec();
}

void TForm_qrn::Button_shchClick()
{
    if (ADOTable_qrn->recordCount() >= 1)
        ADOTable_qrn->deleteRecord();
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
    try {
        postPendingMemo();
    } catch (const std::exception& e) {
        // The change cannot be written: the user may throw it away and close, or go back to the
        // window (the default) and keep it, to copy the text or try again.
        if (!MessagePresenter::instance().discard(
                QStringLiteral("无法保存对当前备忘的修改：\n%1\n\n放弃这些修改并关闭窗口，还是返回窗口？")
                    .arg(ErrorAdvice::text(e)))) {
            // Back in the window, a file put in the data file's place is opened with the change.
            if (ErrorAdvice::isFileReplaced(e))
                QTimer::singleShot(0, this, [this] { reopenReplacedFile(); });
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

void TForm_qrn::reopenReplacedFile()
{
    // A removed file is waited for: the change stays pending until a file is back under the name.
    if (!ADOConnection_qrn.isOpen() || !QFileInfo::exists(m_dataFilePath))
        return;
    try {
        ADOConnection_qrn.database().checkSameFile();
        return;
    } catch (const DataError&) {
    }
    const std::optional<PendingRow> pending = PendingRow::take(*ADOTable_qrn);
    runGuarded([&] {
        FormCreate();
        if (pending)
            pending->restore(*ADOTable_qrn);
    });
}

void TForm_qrn::saveQuietly()
{
    if (m_closed || !isVisible())
        return;
    for (const auto& step : {std::function<void()>([this] { postPendingMemo(); }),
                             std::function<void()>([this] { baocun(); })}) {
        try {
            step();
        } catch (const std::exception& e) {
            qWarning("Quorrin: %s", e.what());
        }
    }
}
