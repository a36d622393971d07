#pragma once

#include <QString>

// The names of the data file's tables and fields, and of the group that stands for all memos:
// the one place the code spells them.
namespace Schema {

inline const QString accountTable = QStringLiteral("用户表");
inline const QString settingsTable = QStringLiteral("初始化");
inline const QString memoTable = QStringLiteral("Quorrin");
inline const QString groupTable = QStringLiteral("分组");

// The memos.
inline const QString memoDate = QStringLiteral("日期");
inline const QString memoTitle = QStringLiteral("标题");
inline const QString memoContent = QStringLiteral("内容");
inline const QString memoGroup = QStringLiteral("分组");
inline const QString memoMark = QStringLiteral("筛选");

// The groups.
inline const QString groupNumber = QStringLiteral("fz");
inline const QString groupName = QStringLiteral("分组");
// The group row whose choice shows every memo.
inline const QString allGroups = QStringLiteral("全部");

// Deleted memos kept for a while so a delete can be undone: the memo's four fields as the memo
// table holds them, and when it was deleted (local time, ISO text "YYYY-MM-DDTHH:MM:SS").
inline const QString trashTable = QStringLiteral("回收站");
inline const QString trashDeletedAt = QStringLiteral("删除时间");

// The view settings bound to the group and search controls.
inline const QString settingsGroup = QStringLiteral("分组");
inline const QString settingsSearchField = QStringLiteral("搜索字段");
inline const QString settingsSearchText = QStringLiteral("搜索内容");
// The search field's choice that searches titles and contents alike.
inline const QString searchBoth = QStringLiteral("综合");

} // namespace Schema
