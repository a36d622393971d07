#pragma once

#include "BackgroundRanking.h"
#include "BackgroundWork.h"
#include "FieldDef.h"
#include "RadixSort.h"
#include "SortOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class RowStore;

// Puts a table view's rows in the order of a sort spec, and keeps between sorts what that takes:
// collation keys for text (Chinese by pinyin, Latin letters regardless of case), numbers for the
// other types (the calendar day for dates), and for text fields marked ordered, every row's rank
// and the rows in rank order, kept up to date as rows change. The ranking is made on a thread of
// its own when the rows are loaded, so the view opens without waiting for it and whatever needs
// the ranks waits for that thread. A sort by one ordered text then picks its rows out of the
// ranking's order, and a sort by one number counts or radix-sorts them, in linear time; other
// sorts compare keys. Rows that compare equal always keep their stored order.
class RowSorter {
public:
    // The rankings run as work, which the sorter's owner stops before the rows change.
    RowSorter(const RowStore& rows, const std::vector<FieldDef>& fields, BackgroundWork& work);

    // The rows were loaded afresh: forgets every key and starts ranking the ordered fields. The
    // rows' texts must stay put until clear() or the next reset().
    void reset();
    void clear();

    // Sorts rows, given in any order; rows that compare equal come in stored order.
    void sort(std::vector<int>& rows, const SortOrder& spec);
    // Where row belongs among rows sorted by spec: after every row that does not sort after it.
    int position(const std::vector<int>& rows, const SortOrder& spec, int row);

    // A row's value changed; a new row was appended.
    void valueChanged(int row, int field);
    void rowAdded(int row);

private:
    // Puts rows back into stored order.
    void restoreStoredOrder(std::vector<int>& rows) const;
    bool isText(int field) const { return m_fields[size_t(field)].type == FieldType::Text; }
    qint64 numberKey(int row, int field) const;
    // Makes every row's number of a field that is not text, for rows that have none yet.
    void prepareNumbers(int field);
    QCollatorSortKey makeTextKey(int row, int field);
    // A row's key, kept for later sorts by fields that are not ranked.
    const QCollatorSortKey& textKey(int row, int field);
    void prepareKeys(const std::vector<int>& rows, const SortOrder& spec);
    bool lessThan(int a, int b, const SortOrder& spec) const;
    // The ways of sorting by a single key, fastest first (the walk for ranked texts, the count for
    // numbers); the first two decline (returning false) where they would not be fast, and the
    // last needs the rows in stored order.
    bool walkOrder(std::vector<int>& rows, const SortOrder::Key& key) const;
    bool countingSort(std::vector<int>& rows, const SortOrder::Key& key) const;
    void radixSort(std::vector<int>& rows, const SortOrder::Key& key);
    void rankAll(int field);
    // The texts of one field, row by row, as the store holds them.
    BackgroundRanking::Texts texts(int field) const;
    // Takes in the rankings begun by reset(), waiting for them if need be: every one, one
    // field's, or those of the fields a sort uses. Sorts by other fields never wait for them.
    void finishRanking();
    void finishRanking(int field);
    void finishRanking(const SortOrder& spec);
    void installRanking(int field, BackgroundRanking::Result&& ranking);
    // Takes row out of field's ranking (unless it is new) and puts it back at its key's place.
    void rerank(int row, int field, bool isNew);

    const RowStore& m_rows;
    const std::vector<FieldDef>& m_fields;
    BackgroundWork& m_work;
    QCollator m_collator;
    QString m_text; // conversion buffer for collation keys
    // What one field keeps between sorts; the per-row vectors are indexed by row.
    struct FieldKeys {
        std::vector<std::optional<QCollatorSortKey>> text; // a text field's collation keys
        std::vector<qint64, BigAllocator<qint64>> numbers; // another field's numbers
        qint64 low = 1, high = 0; // bounds of every number it has held (none yet: low > high)
        void widen(qint64 n)
        {
            if (low > high)
                low = high = n;
            low = std::min(low, n);
            high = std::max(high, n);
        }
        // An ordered text field, once ranked: its rows in key order, ties in stored order, and
        // each row's rank, the number of distinct keys that sort before the row's own (rows with
        // equal keys share a rank).
        std::vector<int> order;
        std::vector<quint32> ranks;
        bool ranked = false;
    };
    std::vector<FieldKeys> m_keys; // per field
    RadixSort m_radix;
    RadixSort::Entries m_entries;
};
