#pragma once

#include <QString>

// The names of the data file's tables and fields, and of the group that stands for all memos:
// the one place the code spells them.
namespace Schema {

inline const QString accountTable = QStringLiteral("用户表");
inline const QString settingsTable = QStringLiteral("初始化");
inline const QString memoTable = QStringLiteral("Quorrin");
inline const QString groupTable = QStringLiteral("分组");

// The account.
inline const QString accountUser = QStringLiteral("用户");
inline const QString accountDigest = QStringLiteral("密码");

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
// The memos' earlier versions and deletion marks.
inline const QString versionsTable = QStringLiteral("版本");
inline const QString trashDeletedAt = QStringLiteral("删除时间");

// A memo change not yet posted, kept so that a crash does not lose it (see DraftStore).
inline const QString draftTable = QStringLiteral("草稿");

// The view settings bound to the group and search controls.
inline const QString settingsGroup = QStringLiteral("分组");
inline const QString settingsSearchField = QStringLiteral("搜索字段");
inline const QString settingsSearchText = QStringLiteral("搜索内容");
// The view settings of the main window: its outer frame, the day spinner, the two check boxes, the
// memo list's sort order and its current row (counted from 0).
inline const QString settingsLeft = QStringLiteral("Left");
inline const QString settingsTop = QStringLiteral("Top");
inline const QString settingsWidth = QStringLiteral("W");
inline const QString settingsHeight = QStringLiteral("H");
inline const QString settingsDay = QStringLiteral("day");
inline const QString settingsWrap = QStringLiteral("自动换行");
inline const QString settingsOnTop = QStringLiteral("最前面");
inline const QString settingsSort = QStringLiteral("索引");
inline const QString settingsRow = QStringLiteral("指针");
// The main window's place on each computer that opened the file: one row per computer id, its
// outer frame in the four settings fields' names, and when it was written (UTC ISO text).
inline const QString placeTable = QStringLiteral("窗口位置");
inline const QString placeComputer = QStringLiteral("电脑");
inline const QString placeSavedAt = QStringLiteral("改于");
// The editor font's settings. Each style field holds its own name while the style is on.
inline const QString fontCharset = QStringLiteral("Charset");
inline const QString fontColor = QStringLiteral("Color");
inline const QString fontHeight = QStringLiteral("Height");
inline const QString fontName = QStringLiteral("Name");
inline const QString fontSize = QStringLiteral("Size");
inline const QString fontPitch = QStringLiteral("Pitch");
inline const QString fontBold = QStringLiteral("fsBold");
inline const QString fontItalic = QStringLiteral("fsItalic");
inline const QString fontUnderline = QStringLiteral("fsUnderline");
inline const QString fontStrikeOut = QStringLiteral("fsStrikeout");
// The search field's choice that searches titles and contents alike.
inline const QString searchBoth = QStringLiteral("综合");

} // namespace Schema
