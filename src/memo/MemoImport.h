#pragma once

#include "MemoRecord.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Database;
class RowKeeper;

// Memos read from outside, checked before anything is written, then added to the data file in one
// transaction: an error, a stop or a kill leaves the file as it was.
//
// CSV: the first record names the columns (日期 and 标题 required, 内容 and 分组 optional, in any
// order; other columns are left alone). A date is ISO "2024-01-15" (also 2024/1/15 or 2024.1.15,
// as spreadsheet programs rewrite it) or empty for a memo without one. A fault is kept with the
// line of the file its record starts on. Plain text: a file in the layout export writes
// (MemoTextLayout) gives back its memos, each with its own date and group; any other file is one
// memo, the title from its first line, the content the rest.
class MemoImport {
public:
    struct Problem {
        int line = 0;
        QString message;
    };
    // Told how many memos are written of how many; false asks to stop.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;

    // Throws DataError when the file cannot serve at all: not UTF-8, empty, a required column missing.
    static MemoImport fromCsv(const QByteArray& bytes);
    // Throws DataError when a file cannot be read. A memo of a file not in the export's layout is
    // dated day.
    static MemoImport fromTextFiles(const QStringList& paths, const QDate& day);

    const std::vector<MemoRecord>& memos() const { return m_memos; }
    const std::vector<Problem>& problems() const { return m_problems; }
    // "将导入 N 条备忘，M 行有误"
    QString summary() const;
    // The first limit problems, one a line: "第 12 行：日期无法识别：…".
    QString problemList(int limit = 10) const;
    // True when some memo names no group and goes where the caller's fallback says.
    bool needsFallback() const;

    // Where the memos that name no group go: into the group numbered group, else into the group
    // named newGroup (made when there is none of that name). A named group the file does not hold
    // is made too, with the smallest free number.
    struct Fallback {
        std::optional<qint64> group;
        QString newGroup;
    };
    // Adds every memo in one transaction and returns true; false when progress asked to stop, and
    // then nothing is written. Throws DataError, having written nothing, when a problem was found,
    // no fallback is given but needed, or the file refuses the write. keeper, when given, is told
    // of each memo added (MemoHistory gives it its identity and first version).
    bool write(Database& db, const Fallback& fallback, const Progress& progress = {},
               RowKeeper* keeper = nullptr) const;

private:
    std::vector<MemoRecord> m_memos;
    std::vector<Problem> m_problems;
};
