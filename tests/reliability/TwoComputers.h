#pragma once

#include "DataFile.h"
#include "DataKey.h"
#include "FileKey.h"
#include "MemoSession.h"
#include "PasswordDigest.h"
#include "SyncthingPair.h"
#include "TableView.h"
#include "WindowProcess.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <array>
#include <functional>
#include <memory>

// Two computers sharing the data file through a Syncthing folder, each with the real window open
// on its own copy: what the rounds of edits on two computers are played on. Each step is checked
// where it runs (QVERIFY2 with the reason), so a test reads as its rounds.
class TwoComputers {
public:
    using Node = SyncthingPair::Node;
    static constexpr Node A = SyncthingPair::A;
    static constexpr Node B = SyncthingPair::B;
    // One step a computer's user takes in its window; false (the window's error() saying why) when
    // the window could not take it.
    using Step = std::function<bool(WindowProcess&)>;
    // A memo as the fixture writes it: title, content and group number, dated 2024-05-01.
    struct Memo {
        QString title;
        QString content;
        int group = 1;
    };

    static inline const QString fileName = QStringLiteral("quorrin.dat");

    SyncthingPair pair;

    // Starts both Syncthing nodes, makes the data file with memos on A's side through the data
    // layer (each memo with its identity and versions, as the window makes them) and waits until
    // B has the same file.
    void share(const QList<Memo>& memos)
    {
        QVERIFY2(pair.start(), qPrintable(pair.error()));
        makeDataFile(dataPath(A), memos);
        QVERIFY2(pair.waitUntilInSync(), qPrintable(pair.error()));
        QVERIFY(QFile::exists(dataPath(B)));
    }
    // Opens the real window on the node's copy, with that computer's own config folders.
    void open(Node node)
    {
        m_windows[node] = std::make_unique<WindowProcess>(dataPath(node), pair.computerPath(node) + "/home");
        QVERIFY2(m_windows[node]->start(), qPrintable(m_windows[node]->error()));
    }
    void openBoth()
    {
        open(A);
        open(B);
    }
    // share, then openBoth: false once a check of theirs failed.
    bool begin(const QList<Memo>& memos)
    {
        share(memos);
        if (!QTest::currentTestFailed())
            openBoth();
        return !QTest::currentTestFailed();
    }
    WindowProcess& window(Node node) { return *m_windows[node]; }
    QString dataPath(Node node) const { return pair.filePath(node, fileName); }

    // Runs a step in the node's window.
    void play(Node node, const Step& step)
    {
        QVERIFY2(step(window(node)),
                 qPrintable(QStringLiteral("%1: %2").arg(
                     node == A ? QStringLiteral("A") : QStringLiteral("B"), window(node).error())));
    }
    void waitInSync() { QVERIFY2(pair.waitUntilInSync(), qPrintable(pair.error())); }

    // A round with the computers apart: offline goes offline, each computer takes its steps while
    // neither sees the other, then offline comes back and the round ends once both are in sync.
    void playApart(Node offline, const Step& onA, const Step& onB)
    {
        QVERIFY2(pair.goOffline(offline), qPrintable(pair.error()));
        if (onA)
            play(A, onA);
        if (QTest::currentTestFailed())
            return;
        if (onB)
            play(B, onB);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(pair.goOnline(offline), qPrintable(pair.error()));
        waitInSync();
    }
    // A round with both online: each takes its step, A first, and the round ends in sync.
    void playTogether(const Step& onA, const Step& onB)
    {
        if (onA)
            play(A, onA);
        if (QTest::currentTestFailed())
            return;
        if (onB)
            play(B, onB);
        if (QTest::currentTestFailed())
            return;
        waitInSync();
    }
    // The node's program ends at once, as in a crash or a power cut (a merge under way, say).
    void killWindow(Node node) { window(node).kill(); }
    // Both windows closed as the user closes them, A first, each ending with status 0: what a
    // close writes (the settings) reaches the other computer before the other closes.
    void closeInTurn()
    {
        for (const Node node : {A, B}) {
            if (m_windows[node] && m_windows[node]->running())
                QVERIFY2(m_windows[node]->quit(), qPrintable(m_windows[node]->error()));
            waitInSync();
            if (QTest::currentTestFailed())
                return;
        }
    }
    // What the node's grid shows, "title|content" for each memo, or the window's error.
    QStringList shownMemos(Node node)
    {
        const std::optional<QList<QJsonObject>> rows = window(node).rows();
        if (!rows)
            return {window(node).error()};
        QStringList shown;
        for (const QJsonObject& row : *rows)
            shown << row[QStringLiteral("title")].toString() + QLatin1Char('|') +
                         row[QStringLiteral("content")].toString();
        return shown;
    }
    // The message boxes and dialogs the node's window has shown, or the window's error.
    QList<QJsonObject> boxesShown(Node node)
    {
        const std::optional<QList<QJsonObject>> boxes = window(node).boxes();
        return boxes ? *boxes : QList<QJsonObject>{{{QStringLiteral("error"), window(node).error()}}};
    }

    // The steps the rounds are made of.
    static Step edit(const QString& title, const QString& content)
    {
        return [=](WindowProcess& window) {
            return window.edit(title, content);
        };
    }
    static Step typeUnsaved(const QString& title, const QString& text)
    {
        return [=](WindowProcess& window) {
            return window.type(title, text);
        };
    }
    static Step remove(const QString& title)
    {
        return [=](WindowProcess& window) {
            return window.remove(title);
        };
    }
    static Step setPassword(const QString& current, const QString& next)
    {
        return [=](WindowProcess& window) {
            return window.setPassword(current, next);
        };
    }
    static Step addGroup(const QString& name)
    {
        return [=](WindowProcess& window) {
            return window.addGroup(name);
        };
    }
    static Step add(const QString& group, const QString& title, const QString& content)
    {
        return [=](WindowProcess& window) {
            return window.add(group, QStringLiteral("2024-05-02"), title, content);
        };
    }

    // What the node's copy holds, read by the sqlcipher tool: "title|content" for each memo in
    // stored order (one line per row; a content with line breaks spans lines).
    QStringList memosOnDisk(Node node) const
    {
        return toolRows(dataPath(node),
                        QStringLiteral("SELECT \"标题\", \"内容\" FROM \"Quorrin\" ORDER BY rowid;"));
    }
    // The copies Syncthing kept of the data file when both sides changed it
    // ("quorrin.sync-conflict-<date>-<time>-<device>.dat").
    QStringList conflictCopies(Node node) const
    {
        return QDir(pair.folderPath(node)).entryList({QStringLiteral("*.sync-conflict-*")}, QDir::Files);
    }

    // What the sqlcipher tool prints for sql on the file at path keyed with the built-in key: a
    // line a row, the columns joined by "|".
    static QStringList toolRows(const QString& path, const QString& sql)
    {
        QProcess tool;
        tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), path});
        if (!tool.waitForStarted())
            return {QStringLiteral("the sqlcipher tool is installed by scripts/setup")};
        tool.write("PRAGMA key = '" + QByteArray(kDataFileKey) + "';\n" + sql.toUtf8() + "\n");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return {QStringLiteral("the sqlcipher tool did not end")};
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static void makeDataFile(const QString& path, const QList<Memo>& memos)
    {
        DataFile::createFresh(path, FileKey::builtIn().passphrase(), QStringLiteral("Quorrin"),
                              passwordDigest({}));
        MemoSession session(path, FileKey::builtIn());
        session.open();
        TableView& view = session.memos();
        for (const Memo& memo : memos) {
            view.insert();
            view.fieldByName(QStringLiteral("日期")).setAsString(QStringLiteral("2024-05-01"));
            view.fieldByName(QStringLiteral("标题")).setAsString(memo.title);
            view.fieldByName(QStringLiteral("内容")).setAsString(memo.content);
            view.fieldByName(QStringLiteral("分组")).setAsInteger(memo.group);
            view.post();
        }
    }

    // Declared after the pair: the windows end before the nodes and their folders go.
    std::array<std::unique_ptr<WindowProcess>, 2> m_windows;
};
