#include "FileCheck.h"
#include "TwoComputers.h"

#include <QSet>
#include <QtTest>

// The data file in a folder Syncthing keeps the same on two computers, each with the real window
// open on its copy: an edit on one computer reaches the other's file and window, online or after
// a time offline.
class tst_twocomputers : public QObject {
    Q_OBJECT

    static QList<TwoComputers::Memo> twoMemos()
    {
        return {{QStringLiteral("周会"), QStringLiteral("周一上午九点")},
                {QStringLiteral("购物"), QStringLiteral("牛奶、面包")}};
    }

    // The running processes whose command line names path.
    static QStringList processesNaming(const QString& path)
    {
        QStringList found;
        for (const QString& pid :
             QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
            QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = file.readAll().replace('\0', ' ');
            if (line.contains(path.toUtf8()))
                found << pid + QStringLiteral(": ") + QString::fromUtf8(line);
        }
        return found;
    }

    // The sockets that processes listen on or receive at (every UDP one, every listening TCP
    // one), as "tcp 0100007F:8051" with the address and port in /proc/net's hexadecimal.
    static QStringList socketsOf(const QStringList& pids)
    {
        QSet<QString> inodes;
        for (const QString& pid : pids)
            for (const QFileInfo& fd :
                 QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System))
                if (const QString target = fd.symLinkTarget().section('/', -1); target.startsWith("socket:["))
                    inodes << target.mid(8).chopped(1);
        QStringList sockets;
        for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
            QFile file(QStringLiteral("/proc/net/") + table);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            file.readLine();
            while (!file.atEnd()) {
                const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(' ');
                const bool tcp = QByteArray(table).startsWith("tcp");
                if (fields.size() > 9 && inodes.contains(fields[9]) && (!tcp || fields[3] == "0A"))
                    sockets << QString::fromLatin1(table) + ' ' + fields[1];
            }
        }
        return sockets;
    }

private slots:
    // Syncthing and the windows end with the fixture, and its folders go.
    void nothingOutlivesTheComputers()
    {
        QString root;
        {
            TwoComputers computers;
            if (!computers.begin(twoMemos()))
                return;
            root = QFileInfo(computers.pair.computerPath(TwoComputers::A)).path();
            // A Syncthing (1.19 runs a monitor and the program it watches) and a window on each.
            const QStringList running = processesNaming(root);
            QVERIFY2(running.size() >= 4, qPrintable(running.join('\n')));
            // Syncthing listens on the loopback only, for the other node and for its REST calls:
            // two TCP ports each, nothing on UDP.
            QStringList syncthings;
            for (const QString& process : running)
                if (process.contains("syncthing serve"))
                    syncthings << process.section(':', 0, 0);
            const QStringList sockets = socketsOf(syncthings);
            QCOMPARE(sockets.size(), 4);
            for (const QString& socket : sockets)
                QVERIFY2(socket.startsWith("tcp 0100007F:"), qPrintable(socket));
        }
        QCOMPARE(processesNaming(root), QStringList());
        QVERIFY(!QFileInfo::exists(root));
    }

    // The window's steps themselves, on one computer: each reaches the file as the user's would.
    void windowStepsReachTheFile()
    {
        TwoComputers computers;
        computers.share(twoMemos());
        if (QTest::currentTestFailed())
            return;
        computers.open(TwoComputers::A);
        if (QTest::currentTestFailed())
            return;
        WindowProcess& window = computers.window(TwoComputers::A);
        QVERIFY2(window.addGroup("旅行"), qPrintable(window.error()));
        QCOMPARE(TwoComputers::toolRows(computers.dataPath(TwoComputers::A),
                                        "SELECT \"fz\", \"分组\" FROM \"分组\" ORDER BY rowid;"),
                 (QStringList{"0|全部", "1|工作", "2|生活", "3|旅行"}));
        QVERIFY2(window.add("工作", "2024-05-02", "出差", "周三去上海"), qPrintable(window.error()));
        QVERIFY2(window.type("购物", "、鸡蛋"), qPrintable(window.error()));
        // Typed, not saved: the file holds the memo as it was.
        QCOMPARE(computers.memosOnDisk(TwoComputers::A).value(1), QString("购物|牛奶、面包"));
        QVERIFY2(window.post(), qPrintable(window.error()));
        QVERIFY2(window.remove("周会"), qPrintable(window.error()));
        QCOMPARE(computers.memosOnDisk(TwoComputers::A),
                 (QStringList{"购物|牛奶、面包、鸡蛋", "出差|周三去上海"}));
        const std::optional<QList<QJsonObject>> rows = window.rows();
        QVERIFY2(rows, qPrintable(window.error()));
        QStringList shown;
        for (const QJsonObject& row : *rows)
            shown << row["date"].toString() + "|" + row["title"].toString();
        shown.sort();
        QCOMPARE(shown, (QStringList{"2024-05-01|购物", "2024-05-02|出差"}));
        QVERIFY(!window.edit("没有这条", "x"));
        QVERIFY2(window.error().contains("没有这条"), qPrintable(window.error()));
        // The groups dialog was the only one shown.
        std::optional<QList<QJsonObject>> boxes = window.boxes();
        QVERIFY2(boxes, qPrintable(window.error()));
        QCOMPARE(boxes->size(), 1);
        QCOMPARE(boxes->first()["kind"].toString(), QString("TForm_fz"));

        // A password locks the file with a key of its own; the box that says so is answered.
        QVERIFY(!window.setPassword("错的", "暗号"));
        QVERIFY2(window.setPassword("", "暗号"), qPrintable(window.error()));
        QVERIFY(computers.memosOnDisk(TwoComputers::A).isEmpty());
        const FileCheck locked(computers.dataPath(TwoComputers::A), FileKey::forPassword("暗号"));
        QCOMPARE(locked.tableRows("Quorrin", {"日期", "分组", "筛选"}).size(), 2);
        boxes = window.boxes();
        QVERIFY2(boxes, qPrintable(window.error()));
        QCOMPARE(boxes->last()["text"].toString(), QString("修改密码成功!"));
        QVERIFY2(window.quit(), qPrintable(window.error()));
        // The next start asks for it.
        computers.open(TwoComputers::A);
        if (QTest::currentTestFailed())
            return;
        WindowProcess& again = computers.window(TwoComputers::A);
        QVERIFY(!again.login("错的"));
        QVERIFY2(again.login("暗号"), qPrintable(again.error()));
        QCOMPARE(computers.shownMemos(TwoComputers::A).size(), 2);
        QVERIFY2(again.quit(), qPrintable(again.error()));
    }

    void editReachesTheOtherComputer_data()
    {
        QTest::addColumn<bool>("apart");
        QTest::newRow("both online") << false;
        QTest::newRow("B offline meanwhile") << true;
    }
    void editReachesTheOtherComputer()
    {
        QFETCH(bool, apart);
        TwoComputers computers;
        if (!computers.begin(twoMemos()))
            return;
        const QStringList before = computers.memosOnDisk(TwoComputers::B);
        QCOMPARE(before, (QStringList{"周会|周一上午九点", "购物|牛奶、面包"}));

        const TwoComputers::Step edit =
            TwoComputers::edit(QStringLiteral("周会"), QStringLiteral("改到周二下午"));
        if (apart) {
            QVERIFY2(computers.pair.goOffline(TwoComputers::B), qPrintable(computers.pair.error()));
            computers.play(TwoComputers::A, edit);
            if (QTest::currentTestFailed())
                return;
            // Offline, B's copy is as it was, however long A's change waits.
            QVERIFY(computers.pair.scan(TwoComputers::A));
            QCOMPARE(computers.memosOnDisk(TwoComputers::B), before);
            QVERIFY2(computers.pair.goOnline(TwoComputers::B), qPrintable(computers.pair.error()));
            computers.waitInSync();
        } else {
            computers.playTogether(edit, {});
        }
        if (QTest::currentTestFailed())
            return;

        const QStringList after{"周会|改到周二下午", "购物|牛奶、面包"};
        QCOMPARE(computers.memosOnDisk(TwoComputers::A), after);
        QCOMPARE(computers.memosOnDisk(TwoComputers::B), after);
        QVERIFY(computers.conflictCopies(TwoComputers::A).isEmpty());
        QVERIFY(computers.conflictCopies(TwoComputers::B).isEmpty());
        // A's window shows its edit; B's shows it once it has the file Syncthing put in its place.
        // Neither says anything about it.
        QCOMPARE(computers.shownMemos(TwoComputers::A), after);
        QTRY_COMPARE_WITH_TIMEOUT(computers.shownMemos(TwoComputers::B), after, 30000);
        QCOMPARE(computers.boxesShown(TwoComputers::A), QList<QJsonObject>());
        QCOMPARE(computers.boxesShown(TwoComputers::B), QList<QJsonObject>());

        // Both close as the user closes them, and the edit is still what both files hold.
        computers.closeInTurn();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(computers.memosOnDisk(TwoComputers::A), after);
        QCOMPARE(computers.memosOnDisk(TwoComputers::B), after);
        QVERIFY(computers.conflictCopies(TwoComputers::A).isEmpty());
        QVERIFY(computers.conflictCopies(TwoComputers::B).isEmpty());
    }
};

WINDOW_PROCESS_TEST_MAIN(tst_twocomputers)
#include "tst_twocomputers.moc"
