/*
 * Builds the main window's controls once, at fixed design coordinates, binds them to the memo,
 * settings and group tables, and later moves them to the places MainLayout works out.
 * createControls() must run first, because describeControls() and FormResize() use the member
 * pointers it fills. FormResize() measures the label, check box and date column widths that
 * creation settled, hands them with the window's size to MainLayout::compute(), and applies the
 * resulting spans. Vertical places are decided at creation and only kept afterwards.
 */
#include "Unit_qrn.h"

#include "Accessible.h"
#include "BothSidesMarks.h"
#include "ClickLabel.h"
#include "DBComboBox.h"
#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBMemo.h"
#include "DateViewMenu.h"
#include "Fonts.h"
#include "GridHint.h"
#include "HistoryCommands.h"
#include "MainLayout.h"
#include "MemoCommands.h"
#include "Placement.h"
#include "Schema.h"
#include "TransferCommands.h"
#include "TrashCommands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>
#include <climits>

// The main window's controls: made at their design places, described for screen readers, and
// laid out again as the window's size changes.

void TForm_qrn::createControls()
{
    const QFont song12 = Fonts::song(12);
    const QFont song13 = Fonts::song(13);
    // The font is set before placeControl(), which gets no size here and so calls adjustSize():
    // the label's width is its text's width in that font. FormResize() later feeds this width into
    // the layout.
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
        // With a width of 70, a size hint of 76 and a style spacing of 8, the excess is 6 and the
        // gap shrinks to 2 pixels. A spacing of 4 would give -2, which is held at 0.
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
    // Made without the label helper, which creates plain QLabels, but in the same order: font
    // first, then placement at the natural size.
    Label_day = new ClickLabel(QStringLiteral("天数"), this);
    Label_day->setFont(song12);
    placeControl(Label_day, "Label_day", 275, 9);
    Label_day->setCursor(Qt::PointingHandCursor);
    SpinEdit_day = placeControl(new QSpinBox(this), "SpinEdit_day", 302, 4, 49, 21);
    SpinEdit_day->setFont(song12);
    // A QSpinBox starts with the range 0 to 99 and clamps values to it, so the full int range is
    // needed for longer or negative day offsets.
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
    // The date column is as wide as the widest date needs in the grid's font, bold (today's) too,
    // and its title in every date view and under either sort mark.
    QStringList dates;
    const QString dateSample = DataGridModel::dateText(QDate(2000, 12, 28));
    // Each pass replaces every digit of the sample with one digit, giving ten texts of the same
    // shape, as 1111-11-11 for 2000-12-28. Whichever digit is widest in the font is thus measured
    // in every position, and the two-digit month and day cover the longest numbers.
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        dates << QString(dateSample).replace(QRegularExpression(QStringLiteral("\\d")), digit);
    const int dateWidth = std::max(DBGrid_bg->columnWidthFor(dates),
                                   DBGrid_bg->titleWidthFor(DateViewMenu::columnTitles(Schema::memoDate)));
    // The order of the columns matters: FormResize() reads the date width from column 0 and sets
    // the title width on column 1. The 251 is therefore just a starting width, while the date
    // width stays as measured and is an input to the layout.
    DBGrid_bg->bind(ADOTable_qrn, {{Schema::memoDate, Schema::memoDate, dateWidth},
                                   {Schema::memoTitle, Schema::memoTitle, 251}});
    DBGrid_bg->setDeleteCheck([] { return true; });
    dateViews = new DateViewMenu(DBGrid_bg);
    GridHint_tsh = new GridHint(DBGrid_bg);

    Label_zd = placeControl(new QLabel(QStringLiteral("转到->"), this), "Label_zd", 362, 31, 40, 13);
    Label_zd->setFont(song13);
    Label_zd->setToolTip(QStringLiteral("移动当前记录到"));
    // The height of 13 would cut off a font that needs more, so the larger of the two is taken.
    // centreLabelOn() lifts this fixed height again below, to let the label take the selector's
    // height.
    Label_zd->setFixedHeight(std::max(13, Label_zd->sizeHint().height()));
    DBLookupComboBox_zhdfz =
        placeControl(new DBLookupComboBox(this), "DBLookupComboBox_zhdfz", 526, 28, 92, 20);
    DBLookupComboBox_zhdfz->setFont(song12);
    Label_ss = label("Label_ss", QStringLiteral("搜索"), 627, 32, song13);
    DBComboBox_sszd = placeControl(new DBComboBox(this), "DBComboBox_sszd", 657, 27, 49, 20);
    DBComboBox_sszd->setFont(song12);
    DBComboBox_sszd->addItems({Schema::memoTitle, Schema::memoContent, Schema::searchBoth});
    // Index 0 is the title entry, so the fallback depends on the order of the items added above.
    DBComboBox_sszd->setFallbackIndex(0);
    Label_bh = label("Label_bh", QStringLiteral("包含"), 737, 32, song13);
    DBEdit_ssnr = placeControl(new DBEdit(this), "DBEdit_ssnr", 766, 28, 96, 21);
    DBEdit_ssnr->setFont(Fonts::sans(11));
    DBMemo_nr = placeControl(new DBMemo(this), "DBMemo_nr", 357, 50, 507, 529);
    DBMemo_nr->setFont(Fonts::song(14));
    // Matches CheckBox_hh, which starts checked; the two starting states have to agree.
    DBMemo_nr->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A scroll bar that is always shown keeps the text area's width constant, so lines do not wrap
    // anew when a memo grows past the visible height.
    DBMemo_nr->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo_nr->bind(ADOTable_qrn, Schema::memoContent);
    // The commands' menus need both the grid and the editor.
    commands = new MemoCommands(this, DBGrid_bg, DBMemo_nr);
    trashCommands = new TrashCommands(*this);
    historyCommands = new HistoryCommands(*this);
    // Has to exist before the next statement, which dereferences it for TransferCommands.
    bothSidesMarks = new BothSidesMarks(*this);
    transfer = new TransferCommands(*this, *bothSidesMarks);

    // The two selectors look alike but store in different places: this one in the settings row,
    // the other in the current memo's own group field, so a pick there moves the memo. Each looks
    // up names through its own group table object.
    DBLookupComboBox_fz->bind(ADOTable_chshh, Schema::settingsGroup, ADOTable_fz, Schema::groupNumber,
                              Schema::groupName);
    DBLookupComboBox_zhdfz->bind(ADOTable_qrn, Schema::memoGroup, ADOTable_zhdfz, Schema::groupNumber,
                                 Schema::groupName);
    DBComboBox_sszd->bind(ADOTable_chshh, Schema::settingsSearchField);
    DBEdit_ssnr->bind(ADOTable_chshh, Schema::settingsSearchText);

    // The labels' text centred on the controls beside them.
    centreLabelOn(Label_fz, DBLookupComboBox_fz);
    // Label_day, for instance, takes the spinner's top of 4 and height of 21. FormResize() keeps
    // each label's top and height, so centring once is enough.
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
    // Each call links one neighbouring pair, so the chain has to be built from front to back. The
    // 19 controls give 18 pairs, and the bound i + 1 stops before reading past the last one.
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    menu_bc = new QAction(QStringLiteral("保存"), this);
    menu_bc->setObjectName(QStringLiteral("menu_bc"));
    menu_bc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    menu_bc->setShortcutContext(Qt::WindowShortcut);
    // No menu holds this action here; adding it to the window is what makes its shortcut active.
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
        {DBLookupComboBox_fz, {"分组", "选择要显示的分组，“全部”显示所有备忘录；Ctrl+G 到这里"}},
        {Button_zj, {"增加", "在当前分组中增加一条今天的备忘录"}},
        {Button_shch, {"删除", "删除当前备忘录"}},
        {Button_bc, {"保存", "保存当前备忘录的修改"}},
        {Label_day, {"天数", "点击增加一条若干天以后的备忘录，键盘上按 Ctrl+D"}},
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
        {DBGrid_bg,
         {"备忘录列表", "备忘录的日期和标题；Tab 在单元格之间移动，Ctrl+Tab 离开列表，Ctrl+1、Ctrl+2 "
                        "按日期、标题排序"}},
        {Label_zd, {"转到", "移动当前记录到"}},
        {DBLookupComboBox_zhdfz, {"转到分组", "把当前备忘录移动到所选分组"}},
        {DBComboBox_sszd, {"搜索字段", "在标题、内容或两者中搜索"}},
        {DBEdit_ssnr, {"搜索内容", "要搜索的文字，按回车开始搜索；Ctrl+F 到这里"}},
        {DBMemo_nr, {"内容", "当前备忘录的内容"}},
    };
    // The table holds narrow string literals, whose Chinese text has to be decoded as UTF-8. A new
    // control needs its own row here to be described.
    for (const auto& [control, text] : texts)
        describe(control, QString::fromUtf8(text.first), QString::fromUtf8(text.second));
    // These labels get a description only, so their visible text remains the name a screen reader
    // uses.
    Label_fz->setAccessibleDescription(QStringLiteral("分组选择框的标签"));
    Label_ss->setAccessibleDescription(QStringLiteral("搜索字段的标签"));
    Label_bh->setAccessibleDescription(QStringLiteral("搜索内容的标签"));
}

// Can be called repeatedly without drift: the layout returns every measured label, check box and
// search field width unchanged, so the next call measures the same values.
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
    // With the default widths and a client width of 864, the button share is (864 - 205 - 70 - 59)
    // / 10 = 53. The left buttons are capped at 46, the right ones get 53 and start at 490, and
    // the grid is 338 wide with a title column of 338 - 33 - 63 = 242.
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
    // Below a width of 618 the boxes are hidden and their room goes to the buttons: at 600, with
    // the default widths, each gets 44 pixels instead of 32. The hidden boxes are still placed,
    // and their widths still count, because the search row and the editor are positioned from
    // them.
    CheckBox_hh->setVisible(l.checkBoxesVisible);
    CheckBox_qm->setVisible(l.checkBoxesVisible);
    // Listed from left to right, as rightButtons is filled. The loop runs to kRightButtons, so the
    // array must hold exactly that many entries.
    QPushButton* const right[] = {Button_fz, Button_zt, Button_ys, Button_yh,
                                  Button_mm, Button_gy, Button_tch};
    for (int i = 0; i < MainLayout::kRightButtons; ++i)
        put(right[i], l.rightButtons[size_t(i)]);
    // The grid keeps its own left edge. Its top of 29 plus a height of the client height less 30
    // ends one pixel above the window's bottom, and so does the editor, with 50 and 51.
    put(DBGrid_bg, {DBGrid_bg->x(), l.gridWidth}, l.gridHeight);
    // The title column takes whatever the date column, the indicator and the scroll bar leave, so
    // it has to be set anew with each grid width.
    DBGrid_bg->setColumnWidth(1, l.titleColumnWidth);
    put(Label_zd, l.labelMoveTo);
    put(DBLookupComboBox_zhdfz, l.moveToSelector);
    put(Label_ss, l.labelSearch);
    put(DBComboBox_sszd, l.searchField);
    put(Label_bh, l.labelContains);
    put(DBEdit_ssnr, l.searchText);
    put(DBMemo_nr, l.editor, l.editorHeight);
}
