/*
 * Edits the table of groups through a view it is handed: the grid writes names, and the button
 * handlers add, delete and move rows. Grid and handlers share that view's one cursor, so the
 * handlers for deleting and moving first check where it stands. A new group takes the lowest free
 * number, found by num(). Closing runs through done(), which posts a name still being typed, then
 * reopens both views, and only then lets the dialog go.
 */
#include "Unit_fz.h"

#include "Accessible.h"
#include "DBGrid.h"
#include "DataSetPost.h"
#include "Field.h"
#include "Fonts.h"
#include "Guarded.h"
#include "MessagePresenter.h"
#include "Schema.h"
#include "TableView.h"

#include <QHeaderView>
#include <QPushButton>
#include <bitset>

TForm_fz* Form_fz = nullptr;

namespace {

constexpr int kNumbers = 256;

} // namespace

const QString TForm_fz::allNumbersTaken = QStringLiteral("分组编号0至255已全部使用，不能再增加分组。");

TForm_fz::TForm_fz(QWidget* parent, TableView* groups, TableView* moveTargets)
    : QDialog(parent)
    , m_groups(groups)
    , m_moveTargets(moveTargets)
{
    setObjectName(QStringLiteral("Form_fz"));
    // Closing deletes the dialog, so it has to be made with new and its pointer is dead
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("分组"));
    setFont(Fonts::sans(11));
    setFixedSize(205, 323);
    createControls();
}

TForm_fz::~TForm_fz()
{
    // Another dialog that has taken the global since keeps it.
    if (Form_fz == this)
        Form_fz = nullptr;
}

void TForm_fz::createControls()
{
    const QFont song12 = Fonts::song(12);
    DBGrid_fz = new DBGrid(this);
    DBGrid_fz->setObjectName(QStringLiteral("DBGrid_fz"));
    DBGrid_fz->setGeometry(1, 1, 113, 321);
    DBGrid_fz->setFont(song12);
    DBGrid_fz->horizontalHeader()->setFont(Fonts::sans(11));
    DBGrid_fz->bind(m_groups, {{Schema::groupName, Schema::groupName, 78}});
    // Ctrl+Delete asks first and, like "删除", leaves the row "全部" in place.
    DBGrid_fz->setDeleteCheck([this] { return !currentIsAll(); });

    const auto button = [&](const char* name, const QString& text, int left, int top) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setFont(song12);
        b->setGeometry(left, top, 75, 25);
        // Buttons in a QDialog are auto-default otherwise, and Enter could then press one, such as
        // the one that adds a group.
        b->setAutoDefault(false);
        return b;
    };
    Button_zj = button("Button_zj", QStringLiteral("增加"), 122, 8);
    Button_shch = button("Button_shch", QStringLiteral("删除"), 122, 36);
    Button_sy = button("Button_sy", QStringLiteral("上移"), 122, 63);
    Button_xy = button("Button_xy", QStringLiteral("下移"), 122, 91);
    Button_bc = button("Button_bc", QStringLiteral("保存"), 121, 119);
    Button_fh = button("Button_fh", QStringLiteral("返回"), 121, 147);

    // Button_bc gets no click handler among the connections below; saving goes through this
    // object.
    DataSetPost_bc = new DataSetPost(QStringLiteral("保存"), this);
    DataSetPost_bc->attach(Button_bc);

    describe(DBGrid_fz, QStringLiteral("分组列表"), QStringLiteral("分组名称，可以直接修改"));
    describe(Button_zj, QStringLiteral("增加"), QStringLiteral("增加一个分组"));
    describe(Button_shch, QStringLiteral("删除"), QStringLiteral("删除当前分组"));
    describe(Button_sy, QStringLiteral("上移"), QStringLiteral("把当前分组向上移动"));
    describe(Button_xy, QStringLiteral("下移"), QStringLiteral("把当前分组向下移动"));
    describe(Button_bc, QStringLiteral("保存"), QStringLiteral("保存分组名称的修改"));
    describe(Button_fh, QStringLiteral("返回"), QStringLiteral("关闭分组窗口"));

    const QList<QWidget*> tabOrder = {DBGrid_fz, Button_zj, Button_shch, Button_sy,
                                      Button_xy, Button_bc, Button_fh};
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    connect(Button_zj, &QPushButton::clicked, this, guard(this, &TForm_fz::Button_zjClick));
    connect(Button_shch, &QPushButton::clicked, this, guard(this, &TForm_fz::Button_shchClick));
    connect(Button_sy, &QPushButton::clicked, this, guard(this, &TForm_fz::Button_syClick));
    connect(Button_xy, &QPushButton::clicked, this, guard(this, &TForm_fz::Button_xyClick));
    connect(Button_fh, &QPushButton::clicked, this, guard(this, &TForm_fz::Button_fhClick));
}

bool TForm_fz::currentIsAll() const
{
    // Goes by the name in the current row, not by its number, so the answer changes as the cursor
    // moves.
    return m_groups->fieldByName(Schema::groupName).asString() == Schema::allGroups;
}

bool TForm_fz::num()
{
    // One bit for each number, so the order of the rows does not matter and two rows with the same
    // number do no harm.
    std::bitset<kNumbers> held;
    for (m_groups->first(); !m_groups->eof(); m_groups->next()) {
        const qint64 number = m_groups->fieldByName(Schema::groupNumber).asInteger();
        // A number outside 0 to 255 takes no place here; std::bitset::set would throw for one
        // beyond the last bit.
        if (number >= 0 && number < kNumbers)
            held.set(size_t(number));
    }
    // With 0, 1 and 3 held, 2 is the first clear bit and goes to newNumber: gaps are filled before
    // higher numbers are used.
    for (int number = 0; number < kNumbers; ++number)
        if (!held.test(size_t(number))) {
            newNumber = number;
            return true;
        }
    return false;
}

void TForm_fz::Button_zjClick()
{
    // With every number held a new group would share its number, and so its memos, with another.
    if (!num()) {
        MessagePresenter::instance().information(allNumbersTaken);
        return;
    }
    m_groups->insert();
    m_groups->fieldByName(Schema::groupName).setAsString(QStringLiteral("分组"));
    m_groups->fieldByName(Schema::groupNumber).setAsInteger(newNumber);
    m_groups->post();
}

void TForm_fz::Button_shchClick()
{
    // The memos of a deleted group keep its number.
    if (m_groups->recordCount() >= 1 && !currentIsAll())
        m_groups->deleteRecord();
}

void TForm_fz::Button_syClick()
{
    // recNo counts from 1, and the first row has nothing above it to exchange with.
    if (m_groups->isEmpty() || m_groups->recNo() <= 1)
        return;
    // Both rows are written in one transaction, so no failure leaves two rows with one number.
    const int row = m_groups->currentRow();
    m_groups->exchangeRows(row, row - 1);
    // The moved group is now one row up; following it lets repeated clicks carry it further.
    m_groups->prior();
}

void TForm_fz::Button_xyClick()
{
    // Stops on an empty view, without a current record, and on the last row: with 5 records, recNo
    // 5 has no row below it.
    if (m_groups->isEmpty() || m_groups->recNo() < 1 || m_groups->recNo() == m_groups->recordCount())
        return;
    const int row = m_groups->currentRow();
    m_groups->exchangeRows(row, row + 1);
    m_groups->next();
}

void TForm_fz::Button_fhClick()
{
    close();
}

void TForm_fz::postPendingName()
{
    // Skipped for a closed view, which has no row being edited.
    if (m_groups->isOpen())
        m_groups->checkBrowseMode();
}

void TForm_fz::FormClose()
{
    m_groups->close();
    m_groups->open();
    m_moveTargets->close();
    m_moveTargets->open();
}

void TForm_fz::done(int result)
{
    // A name that cannot be written keeps the dialog open, so the typed name is not lost.
    if (!runGuarded([this] { postPendingName(); }))
        return;
    // Runs only once the name is written. The outcome is not tested, so a failed reopening does
    // not keep the dialog open.
    runGuarded([this] { FormClose(); });
    QDialog::done(result);
}
