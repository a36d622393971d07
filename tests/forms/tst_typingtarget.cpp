#include "ClickLabel.h"
#include "DBGrid.h"
#include "DBMemo.h"
#include "RecordingPresenter.h"
#include "Startup.h"
#include "TableView.h"
#include "TestDataFile.h"
#include "Unit_qrn.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWindow>
#include <QtTest>

// Keys typed right after a click land where the click put the caret, however many of them wait
// with the click: every case queues its whole burst (the click, then the keys) on the window
// before the event loop runs once, so the window routes each event only when it comes to it.
class tst_typingtarget : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFile> file;
    std::unique_ptr<RecordingPresenter> boxes;

    void start(const QList<QVariantList>& memos, const QString& settings)
    {
        file = std::make_unique<TestDataFile>();
        file->setMemos(memos);
        file->exec("UPDATE 初始化 SET " + settings);
        boxes = std::make_unique<RecordingPresenter>();
        QCOMPARE(Startup::launch(file->programPath()), 0);
        QVERIFY(QTest::qWaitForWindowActive(Form_qrn));
    }

    static QWindow* window() { return Form_qrn->windowHandle(); }
    static void postClick(QWidget* target, const QPoint& at)
    {
        const QPoint local = target->mapTo(Form_qrn, at);
        const QPoint global = target->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                window(), new QMouseEvent(type, local, local, global, Qt::LeftButton,
                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                          Qt::NoModifier));
    }
    // One press and release per character, each carrying its text, as a keyboard sends them.
    static void postKeys(const QString& text)
    {
        for (const QChar c : text)
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(window(),
                                            new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, QString(c)));
    }
    static void postShortcut(Qt::Key key)
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(window(), new QKeyEvent(type, key, Qt::ControlModifier));
    }
    // The cell editor and the grid report an editor handled on behalf of another view.
    static void failOnForeignEditor()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    }
    QList<QVariantList> memos() const
    {
        return file->rows("SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY rowid");
    }
    static int rowOf(qint64 rowid)
    {
        TableView* view = Form_qrn->ADOTable_qrn;
        for (int row = 0; row < view->recordCount(); ++row)
            if (view->rowIdAt(row) == rowid)
                return row;
        return -1;
    }

private slots:
    void cleanup()
    {
        // Hidden, the window lets go of its cell editor while its views are still there.
        if (Form_qrn)
            Form_qrn->hide();
        delete Form_qrn;
        boxes.reset();
        file.reset();
    }

    void keysAfterClick_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("before"); // "content": the content editor has the focus
                                             // "content typed": it holds "Q" typed into memo b
                                             // "title typed": the grid's title editor holds "z"
                                             //                typed over memo b's title
        QTest::addColumn<QString>("click");  // "增加", "天数" or "row a" (memo a's title cell)
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<QVariantList>>("stored"); // memos a, b and a new one, after saving

        const QVariant none;
        for (const QString& sort : {QStringLiteral("日期 ASC"), QStringLiteral("日期 DESC")}) {
            const auto row = [&](const char* name) {
                return &QTest::newRow(qPrintable(sort + QStringLiteral(", ") + QString::fromUtf8(name)));
            };
            *row("增加 from the content")
                << sort << "content"
                << "增加"
                << "PPX" << QList<QVariantList>{{"a", "first"}, {"b", "second"}, {"PPX", none}};
            *row("增加 after typing content")
                << sort << "content typed"
                << "增加"
                << "PPX" << QList<QVariantList>{{"a", "first"}, {"b", "Qsecond"}, {"PPX", none}};
            *row("增加 after typing a title")
                << sort << "title typed"
                << "增加"
                << "PPX" << QList<QVariantList>{{"a", "first"}, {"z", "second"}, {"PPX", none}};
            *row("天数 after typing a title")
                << sort << "title typed"
                << "天数"
                << "PPX" << QList<QVariantList>{{"a", "first"}, {"z", "second"}, {"PPX", none}};
            // The new memo keeps its placeholder: the title typed into memo b stays memo b's.
            *row("天数 after typing a title, nothing typed")
                << sort << "title typed"
                << "天数"
                << "" << QList<QVariantList>{{"a", "first"}, {"z", "second"}, {"标题", none}};
            *row("another row after typing content")
                << sort << "content typed"
                << "row a"
                << "PPX" << QList<QVariantList>{{"PPX", "first"}, {"b", "Qsecond"}};
            *row("another row after typing a title")
                << sort << "title typed"
                << "row a"
                << "PPX" << QList<QVariantList>{{"PPX", "first"}, {"z", "second"}};
        }
    }
    void keysAfterClick()
    {
        QFETCH(QString, sort);
        QFETCH(QString, before);
        QFETCH(QString, click);
        QFETCH(QString, keys);
        QFETCH(QList<QVariantList>, stored);
        start({{"2024-05-01", "a", "first", 1}, {"2024-05-02", "b", "second", 1}},
              QStringLiteral("分组 = 1, 索引 = '%1'").arg(sort));
        DBGrid* grid = Form_qrn->DBGrid_bg;
        TableView* view = Form_qrn->ADOTable_qrn;
        view->moveTo(rowOf(2) + 1);
        if (before == "title typed") {
            grid->setFocus();
            grid->setSelectedColumn(1);
            postKeys("z");
        } else {
            Form_qrn->DBMemo_nr->setFocus();
            if (before == "content typed")
                postKeys("Q");
        }
        QCoreApplication::processEvents();

        failOnForeignEditor();
        if (click == "增加")
            postClick(Form_qrn->Button_zj, Form_qrn->Button_zj->rect().center());
        else if (click == "天数")
            postClick(Form_qrn->Label_day, Form_qrn->Label_day->rect().center());
        else
            postClick(grid->viewport(), grid->visualRect(grid->model()->index(rowOf(1), 1)).center());
        postKeys(keys);
        QCoreApplication::processEvents();

        Form_qrn->Button_bcClick();
        QCOMPARE(memos(), stored);
        QVERIFY(boxes->log.isEmpty());
    }

    void keysAfterSaveInCombinedSearch_data()
    {
        QTest::addColumn<QString>("typed"); // over memo 2's title, before Ctrl+S
        QTest::addColumn<QStringList>("titles");
        // Still found: the search list is rebuilt after the save, and the caret goes on where it was.
        QTest::newRow("memo still found") << "ab" << QStringList{"a1", "abPPX", "a3"};
        // No longer found, the memo leaves the list: what follows was typed for it, and reaches no
        // other memo.
        QTest::newRow("memo no longer found") << "z" << QStringList{"a1", "z", "a3"};
    }
    void keysAfterSaveInCombinedSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        start({{"2024-05-01", "a1", "one", 1},
               {"2024-05-02", "a2", "two", 1},
               {"2024-05-03", "a3", "three", 1}},
              QStringLiteral("分组 = 1, 搜索字段 = '综合', 搜索内容 = 'a'"));
        Form_qrn->DBEdit_ssnrClick();
        QCOMPARE(Form_qrn->ADOTable_qrn->recordCount(), 3);
        DBGrid* grid = Form_qrn->DBGrid_bg;
        Form_qrn->ADOTable_qrn->moveTo(rowOf(2) + 1);
        grid->setFocus();
        grid->setSelectedColumn(1);
        postKeys(typed);
        QCoreApplication::processEvents();

        failOnForeignEditor();
        postShortcut(Qt::Key_S);
        postKeys("PPX");
        QCoreApplication::processEvents();

        Form_qrn->Button_bcClick();
        QStringList stored;
        for (const QVariantList& memo : memos())
            stored << memo[0].toString();
        QCOMPARE(stored, titles);
        QVERIFY(boxes->log.isEmpty());
    }
};

QTEST_MAIN(tst_typingtarget)
#include "tst_typingtarget.moc"
