#pragma once

#include "MemoVersions.h"

#include <vector>

class Database;

// A memo's versions as the history lists them: the memo as it is stored first, then its earlier
// versions and deletion marks, newest first (MemoVersions::of). Only reads: a file never written,
// whose memos have no identity yet, lists the stored memo alone.
class MemoVersionList {
public:
    // Empty when no memo has rowid.
    static std::vector<MemoVersions::Version> of(Database& db, qint64 rowid);
};
