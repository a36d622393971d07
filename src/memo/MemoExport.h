#pragma once

#include "MemoRecord.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Database;
class QIODevice;

// Memos written out of the data file, for other programs and for people: CSV (the columns 日期,
// 标题, 内容, 分组 with the group's name, as MemoImport reads them back), Markdown (one section a
// memo: the title as its heading, the date, the content) or plain text (MemoTextLayout, which
// MemoImport reads back too).
class MemoExport {
public:
    enum class Format { Csv, Markdown, Text };

    // Told how many memos are written of how many; false asks to stop.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;

    // The format a file name's ending asks for (.csv, .md, .txt, case ignored), if any.
    static std::optional<Format> formatFor(const QString& path);

    // Every memo of the file in stored order, or only those of group; a memo's group by name.
    static std::vector<MemoRecord> read(Database& db, std::optional<qint64> group = std::nullopt);

    // Writes memos to path in format, all or nothing: the file appears complete (readable by its
    // owner only, as the memos are plain text there) or an existing one stays as it was. False
    // when progress asked to stop; throws DataError when the file cannot be written.
    static bool save(const QString& path, Format format, const std::vector<MemoRecord>& memos,
                     const Progress& progress = {});

    // The whole text of memos in format, for a device of the caller's.
    static bool write(QIODevice& out, Format format, const std::vector<MemoRecord>& memos,
                      const Progress& progress = {});

    // A title as Markdown heading text: every ASCII punctuation mark escaped, so a title that
    // starts with "#" or holds "*", "[" or "<" reads as the characters typed.
    static QString markdownText(const QString& title);
};
