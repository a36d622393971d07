#include "MergeIndex.h"

#include "Cell.h"
#include "Database.h"
#include "MemoIdentity.h"
#include "MemoVersions.h"
#include "Schema.h"
#include "Statement.h"
#include "TableInfo.h"

#include <QStringList>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// What one copy holds of one identity.
struct Entry {
    std::string identity;
    bool hasMemo = false;
    std::string version;               // of its first memo row in stored order, which stands for the memo
    qint64 rowid = 0;                  // that row
    bool marked = false;               // that row marked changed on both sides
    std::vector<std::string> versions; // the ids of its versions and marks, sorted, each once
};

std::string_view bytesOf(const Cell& cell)
{
    const QByteArrayView text = cell.text();
    return {text.data(), size_t(text.size())};
}

// One copy's identities in the order of their bytes (the engine's own order of texts), each with
// what the copy holds of it, from the two tables' indexes by identity.
class Reader {
public:
    explicit Reader(Database& db)
    {
        // Blobs sort after every text, so one step at the end of each index finds any.
        const auto anyBlob = [&](const QString& table) {
            Statement blob(db,
                           QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"身份\" >= x'' LIMIT 1").arg(table));
            return blob.step();
        };
        if (!MemoIdentity::hasColumns(db, Schema::memoTable) || anyBlob(Schema::memoTable)) {
            m_fit = false;
            return;
        }
        if (TableInfo::hasColumn(db, Schema::memoTable, MemoIdentity::changedOnBoth)) {
            Statement marked(db, QStringLiteral("SELECT rowid FROM \"Quorrin\" WHERE \"两边改过\" = 1"));
            while (marked.step())
                m_marked.push_back(marked.columnInt(0));
            std::sort(m_marked.begin(), m_marked.end());
        }
        m_memos.emplace(db, QStringLiteral("SELECT \"身份\", \"版本\", rowid FROM \"Quorrin\" "
                                           "ORDER BY \"身份\", \"版本\""));
        if (MemoVersions::exist(db)) {
            if (anyBlob(Schema::versionsTable)) {
                m_fit = false;
                return;
            }
            m_versions.emplace(db,
                               QStringLiteral("SELECT \"身份\", \"版本\" FROM \"版本\" WHERE \"身份\" IS NOT "
                                              "NULL AND \"版本\" IS NOT NULL ORDER BY \"身份\""));
        }
        m_memoAt = stepMemo();
        m_versionAt = stepVersion();
    }

    // The next identity into entry; false at the end, and when the copy turns out unfit.
    bool next(Entry& entry)
    {
        if (!m_fit || (!m_memoAt && !m_versionAt))
            return false;
        entry.identity = !m_versionAt || (m_memoAt && m_memoIdentity <= m_versionIdentity)
                             ? m_memoIdentity
                             : m_versionIdentity;
        entry.hasMemo = false;
        entry.marked = false;
        entry.versions.clear();
        while (m_memoAt && m_memoIdentity == entry.identity) {
            if (!entry.hasMemo || m_memoRowid < entry.rowid) {
                entry.hasMemo = true;
                entry.rowid = m_memoRowid;
                entry.version = m_memoVersion;
            }
            m_memoAt = stepMemo();
        }
        while (m_versionAt && m_versionIdentity == entry.identity) {
            entry.versions.push_back(m_versionId);
            m_versionAt = stepVersion();
        }
        if (!m_fit)
            return false;
        std::sort(entry.versions.begin(), entry.versions.end());
        entry.versions.erase(std::unique(entry.versions.begin(), entry.versions.end()), entry.versions.end());
        entry.marked = entry.hasMemo && std::binary_search(m_marked.begin(), m_marked.end(), entry.rowid);
        return true;
    }

    bool fit() const { return m_fit; }

private:
    // The statement's next row, its identity and id into the two, checked to be texts in order.
    bool step(std::optional<Statement>& statement, std::string& identity, std::string& id)
    {
        if (!m_fit || !statement || !statement->step())
            return false;
        const Cell identityCell = statement->columnCell(0);
        const Cell idCell = statement->columnCell(1);
        // A memo without ids is given derived ones by a whole reading; a number sorts apart from
        // the texts it reads as; an order other than the bytes' would not meet the other copy's.
        if (!identityCell.isText() || !idCell.isText() ||
            bytesOf(identityCell) < std::string_view(identity)) {
            m_fit = false;
            return false;
        }
        identity.assign(bytesOf(identityCell));
        id.assign(bytesOf(idCell));
        return true;
    }
    bool stepMemo()
    {
        if (!step(m_memos, m_memoIdentity, m_memoVersion))
            return false;
        m_memoRowid = m_memos->columnInt(2);
        return true;
    }
    bool stepVersion() { return step(m_versions, m_versionIdentity, m_versionId); }

    std::optional<Statement> m_memos;
    std::optional<Statement> m_versions;
    std::vector<qint64> m_marked; // sorted
    bool m_fit = true;
    bool m_memoAt = false;
    std::string m_memoIdentity;
    std::string m_memoVersion;
    qint64 m_memoRowid = 0;
    bool m_versionAt = false;
    std::string m_versionIdentity;
    std::string m_versionId;
};

// Whether merging other's entry into here's would change nothing, by MemoMerge's rules: every
// version and mark the other copy has is here already, and its memo, when it has one, is the same
// here (and marked here when marked there) or one of the versions here (this copy is ahead). A
// memo only there, or there and deleted here, is left to the merge's own reading.
bool nothingToBring(const Entry& here, const Entry& other)
{
    if (!std::includes(here.versions.begin(), here.versions.end(), other.versions.begin(),
                       other.versions.end()))
        return false;
    if (!other.hasMemo)
        return true;
    if (!here.hasMemo)
        return false;
    if (here.version == other.version)
        return !other.marked || here.marked;
    return std::binary_search(here.versions.begin(), here.versions.end(), other.version);
}

QString textOf(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

std::optional<MergeIndex> MergeIndex::compare(Database& here, Database& other,
                                              const std::function<DataError(const DataError&)>& otherFailed)
{
    Reader mine(here);
    std::optional<Reader> theirs;
    Entry h;
    Entry o;
    const auto nextOfTheirs = [&] {
        try {
            if (!theirs)
                theirs.emplace(other);
            return theirs->next(o);
        } catch (const DataError& error) {
            throw otherFailed(error);
        }
    };
    bool hereAt = mine.next(h);
    bool otherAt = nextOfTheirs();
    MergeIndex result;
    std::vector<std::pair<qint64, QString>> withMemo;
    QStringList withoutMemo;
    while (otherAt) {
        if (!mine.fit())
            return std::nullopt;
        const int order = hereAt ? h.identity.compare(o.identity) : 1;
        if (order < 0) {
            // Only here: a merge leaves it as it is.
            hereAt = mine.next(h);
            continue;
        }
        if (order == 0 && nothingToBring(h, o))
            ++result.nothingNew;
        else if (o.hasMemo)
            withMemo.emplace_back(o.rowid, textOf(o.identity));
        else
            withoutMemo << textOf(o.identity);
        if (order == 0)
            hereAt = mine.next(h);
        otherAt = nextOfTheirs();
    }
    if (!mine.fit() || !theirs->fit())
        return std::nullopt;
    std::sort(withMemo.begin(), withMemo.end());
    std::sort(withoutMemo.begin(), withoutMemo.end());
    result.differing.reserve(withMemo.size() + size_t(withoutMemo.size()));
    for (auto& [rowid, identity] : withMemo)
        result.differing.push_back(std::move(identity));
    for (QString& identity : withoutMemo)
        result.differing.push_back(std::move(identity));
    return result;
}
