/*
 * Opens one data file as two table views, memos and groups, on a single connection, with keepers
 * attached for row changes and for deleted memos. The helpers find a row by its title or name,
 * then go through edit or insert, field values and post, so that a test's changes pass the keepers
 * and do not go straight into the tables. The keepers take their time from the one member now, so
 * a change of it holds for later edits.
 */
#pragma once

#include "DataFixture.h"
#include "GroupHistory.h"
#include "MemoHistory.h"
#include "MemoTrash.h"

#include <QDateTime>
#include <QtTest>
#include <functional>
#include <memory>

namespace fixture {

// The memo and group views of one copy, their writes kept as the program keeps them.
struct KeptCopy {
    // The lambdas set here capture this, so a KeptCopy must stay where it was built: in a moved
    // one they would still read the old object's now.
    KeptCopy(const QString& at, const QDateTime& time)
        : path(at)
        , now(time)
    {
        connection.open(path, key());
        view = memoView(connection);
        history->now = [this] {
            return now;
        };
        // The keepers are in place before open(), so no edit can reach the view without them.
        view->setRowKeeper(history);
        view->setDeleteKeeper([this](Database& db, qint64 memo) { MemoTrash::keep(db, memo, now); });
        view->open();
        groups = groupView(connection);
        groupHistory->now = [this] {
            return now;
        };
        groups->setRowKeeper(groupHistory);
        groups->open();
    }
    void go(const QString& title)
    {
        const int field = view->fieldIndex(QStringLiteral("标题"));
        for (int row = 0; row < view->recordCount(); ++row)
            if (view->valueAt(row, field).toString() == title) {
                // valueAt counts rows from 0 and moveTo from 1: a match at row 0 moves to record
                // 1. Of several equal titles the first is taken.
                view->moveTo(row + 1);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no memo titled ") + title));
    }
    void post(const QString& title, const QString& field, const QString& value)
    {
        go(title);
        view->edit();
        view->fieldByName(field).setAsString(value);
        view->post();
    }
    void add(const QString& title, const QString& content, qint64 group)
    {
        view->insert();
        view->fieldByName(QStringLiteral("日期")).setAsString(QStringLiteral("2024-07-01"));
        view->fieldByName(QStringLiteral("标题")).setAsString(title);
        view->fieldByName(QStringLiteral("内容")).setAsString(content);
        view->fieldByName(QStringLiteral("分组")).setAsInteger(group);
        view->post();
    }
    void remove(const QString& title)
    {
        go(title);
        view->deleteRecord();
    }
    void addGroup(qint64 number, const QString& name)
    {
        groups->insert();
        groups->fieldByName(QStringLiteral("fz")).setAsInteger(number);
        // Here 分组 holds the group's name and fz its number, while in the memo view 分组 holds the
        // number.
        groups->fieldByName(QStringLiteral("分组")).setAsString(name);
        groups->post();
    }
    void renameGroup(const QString& from, const QString& to)
    {
        const int field = groups->fieldIndex(QStringLiteral("分组"));
        for (int row = 0; row < groups->recordCount(); ++row)
            if (groups->valueAt(row, field).toString() == from) {
                groups->moveTo(row + 1);
                groups->edit();
                groups->fieldByName(QStringLiteral("分组")).setAsString(to);
                groups->post();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no group named ") + from));
    }

    QString path;
    QDateTime now;
    // Declared before the views, so that it is destroyed after them.
    Connection connection;
    std::shared_ptr<MemoHistory> history =
        std::make_shared<MemoHistory>(QStringLiteral("0123456789abcdef0123456789abcdef"));
    std::shared_ptr<GroupHistory> groupHistory = std::make_shared<GroupHistory>();
    std::unique_ptr<TableView> view;
    std::unique_ptr<TableView> groups;
};

using Edit = std::function<void(KeptCopy&)>;

} // namespace fixture
