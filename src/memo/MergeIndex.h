#pragma once

#include "DataError.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Database;

// Which memos another copy of a data file has something new of, found from the two copies'
// indexes alone, no content read: each copy's memos by (身份, 版本) from `Quorrin_身份`, its
// versions and deletion marks by (身份, 版本) from `版本_身份`, its memos marked changed on both
// sides from `Quorrin_两边改过`, the two read side by side in the order of their identities. The
// other copy brings nothing new of a memo when every version and mark it has of it is here, and
// its memo, when it has one, is here with the same current version (marked here when marked there)
// or is one of the versions here (this copy is ahead): a merge would change nothing of it
// (MemoMerge's rules). So a merge that finds nothing new reads the indexes, and a merge of a few
// changes reads the rows of those memos alone (MergeCopy).
class MergeIndex {
public:
    // here is read in the caller's transaction, other in one of the caller's too. Empty when a copy
    // holds what only a reading of the whole copy compares: a memo without ids (given derived ids
    // by that reading), an identity that is no text, or an identity order the engine keeps unlike
    // bytes' order. otherFailed turns an error in reading other into the one thrown.
    static std::optional<MergeIndex> compare(Database& here, Database& other,
                                             const std::function<DataError(const DataError&)>& otherFailed);

    // The identities the other copy may bring something new of: those of its memos in its stored
    // order, then those it knows only by versions and marks (deleted there), in identity order.
    std::vector<QString> differing;
    // How many identities the other copy knows that it brings nothing new of.
    qsizetype nothingNew = 0;
};
