#pragma once

#include <QString>
#include <vector>

// Copies of the generated data file changed as the program changes a file: the two sides of a
// merge, each with memos of its own changed, and a file whose every memo has earlier versions.
class MemoCopies {
public:
    // count memos spread evenly over the file at path: of 2 x count picked in stored order, the
    // first of each pair (side 0) or the second (side 1), so the two sides change different memos.
    static std::vector<qint64> spreadRows(const QString& path, int count, int side);
    // Gives each memo of rows a new content as a post in the memo view does, through MemoHistory:
    // the version it replaces kept in 版本, a new version id made now by computer. One transaction.
    static void changeContents(const QString& path, const std::vector<qint64>& rows, const QString& computer,
                               quint64 seed);
    // Copies the file at source to first and second, then changes count memos of each, different
    // ones on each side, as two computers would; returns how many on each (fewer in a small file).
    static int makeMergeSides(const QString& source, const QString& first, const QString& second, int count);
    // Copies the file at source to path (its folder made) and adds versions earlier versions of
    // every memo to the copy; returns the copy's size.
    static qint64 copyWithVersions(const QString& source, const QString& path, int versions);
    // Adds versions earlier versions of every memo to 版本: its fields as they are, fresh version
    // ids, made 1 to versions days ago by another computer. Returns the file's size after.
    static qint64 addVersions(const QString& path, int versions);
};
