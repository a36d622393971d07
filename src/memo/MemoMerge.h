#pragma once

#include "ComputerId.h"
#include "FileKey.h"
#include "MergeCopy.h"
#include "Statement.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class Database;

// Brings into a data file what another copy of it has that this one lacks: memos added there,
// changes and deletes made there, both sides' versions and deletion marks, groups added or
// renamed there. Memos are matched by identity and compared by version (MemoIdentity,
// MemoVersions): the side whose current version the other has already seen is behind; a memo
// changed on both sides since they parted keeps the newer version current, the other one among
// its versions, and is marked (MemoIdentity::changedOnBoth); a delete against a change keeps the
// change. Groups are matched by identity: the name set later wins; a group new here whose number
// is taken takes the smallest free one, and its memos follow it. Merging either copy into the
// other gives the same memos, versions and group names, and merging the same copy again changes
// nothing. This file's account, settings, draft and key stay as they are, and so does this
// computer's window place; the places of other computers come along where the other copy's are
// newer or this file has none (WindowPlaces).
//
// The two copies are compared from their indexes by identity first (MergeIndex), and only the
// rows of the memos they differ in are read, in batches; a copy those indexes cannot compare (a
// file never written since identities came) is read whole instead.
class MemoMerge {
public:
    struct Result {
        int memosAdded = 0;
        int memosChanged = 0;       // taken from the other copy, which was ahead
        int memosDeleted = 0;       // deleted on the other copy, now in the trash here
        int memosChangedOnBoth = 0; // newly marked as changed on both sides
        int groupsAdded = 0;
        int groupsRenamed = 0;
        int versionsAdded = 0; // versions and deletion marks copied
        // What came in, in one line: "已合并另一份数据文件的修改：3 条备忘，其中 1 条两边都改过",
        // "另一份数据文件中没有这里没有的修改"; source names where it came from.
        QString summary(const QString& source = QStringLiteral("另一份数据文件")) const;
        // Adds up what several copies brought.
        Result& operator+=(const Result& other);
        bool nothing() const
        {
            return memosAdded + memosChanged + memosDeleted + memosChangedOnBoth + groupsAdded +
                       groupsRenamed + versionsAdded ==
                   0;
        }
    };

    // db: the data file merged into, open, under its lock; no transaction of the caller's open.
    // computer: this computer's id, whose window place the merge leaves alone.
    explicit MemoMerge(Database& db, const QString& computer = ComputerId::get());

    // Merges the copy at otherPath, opened with otherKey read-only and never written, into this
    // file in one transaction: a throw leaves this file as it was. Throws DataError, its first
    // line Chinese, when the copy cannot be opened (a wrong key among the reasons), is this very
    // file, is not a data file, or stores code. Views open on db read the file again after it.
    Result from(const QString& otherPath, const FileKey& otherKey);

    // Called after each memo and each group the merge has written; a test throws from it.
    std::function<void()> afterStep;

private:
    enum class Write { InsertMemo, OverwriteMemo, MarkChangedOnBoth, DeleteMemo, AddVersion, Count };

    void mergeWhole(Database& theirs, const QString& otherPath);
    void mergeDiffering(Database& theirs, const QString& otherPath, const std::vector<QString>& differing);
    void mergeGroups(const std::vector<MergeCopy::Group>& here, const std::vector<MergeCopy::Group>& other);
    void mergeMemo(const MergeCopy& here, const MergeCopy& other, const QString& identity);
    void addVersion(const MergeCopy::Version& version, QSet<QString>& known);
    void addVersions(const MergeCopy& other, const QString& identity, QSet<QString>& known);
    void insertMemo(const MergeCopy::Memo& memo, bool changedOnBoth);
    void overwriteMemo(qint64 rowid, const MergeCopy::Memo& memo, bool changedOnBoth);
    void markChangedOnBoth(qint64 rowid);
    void deleteMemo(qint64 rowid, const QString& deletedAt);
    void dropFromTrash(const QString& identity);
    FieldValue groupHere(const FieldValue& group) const;
    void step();
    // The statement of one kind of write, prepared once a merge.
    Statement& statement(Write write);

    Database& m_db;
    QString m_computer;
    Result m_result;
    // The other copy's group numbers as this file numbers the same groups.
    QHash<qint64, qint64> m_groupNumber;
    std::array<std::unique_ptr<Statement>, size_t(Write::Count)> m_statements;
};
