#pragma once

#include "FieldDef.h"

class Database;

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// Where the data file lives, which tables and fields it holds, and how a fresh one is made.
class DataFile {
public:
    // The program's path with "dat" (or the given ending) in place of a three-character
    // extension: /opt/a.exe gives /opt/a.dat; a name without one gets ".dat" appended.
    static QString pathFor(const QString& programPath, const QString& ending = QStringLiteral("dat"));

    static const QString accountTable;  // 用户表
    static const QString settingsTable; // 初始化
    static const QString memoTable;     // Quorrin
    static const QString groupTable;    // 分组

    static std::vector<FieldDef> accountFields();
    static std::vector<FieldDef> settingsFields();
    static std::vector<FieldDef> memoFields();
    static std::vector<FieldDef> groupFields();

    // Creates a new data file at path, readable by its owner only, with one account (the given
    // user name and password digest), the first settings, and the groups "全部" and two others.
    // The file appears complete or not at all; an existing file is never replaced. made is called
    // with the path of the file being built as soon as it exists, before anything is written to
    // it or it appears under path (the caller locks it there); throwing from it fails the creation.
    static void createFresh(const QString& path, const QByteArray& key, const QString& userName,
                            const QString& passwordDigest,
                            const std::function<void(const QString& building)>& made = {});

    // Adds the index the memo list reads when the file opens (every memo's date, title and group,
    // in a few pages beside the memos' many), unless the file has it. Fresh files get it when made,
    // older ones at their next compaction.
    static void addMemoListIndex(Database& db);
};
