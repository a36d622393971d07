#pragma once

#include "Compactor.h"
#include "FileKey.h"

#include <QString>

// Changes the data file's key: the file is rewritten under the new key as a compaction rewrites it
// (an exported copy, checked, flushed and renamed over the data file), with the account's
// password digest changed in the copy, so the key and the digest change together in one rename.
// A kill or a failed write at any moment leaves a complete file that opens with the old key (and
// holds the old digest) or with the new one (and the new digest).
//
// SQLCipher's own PRAGMA rekey is not used: it rewrites every page in place, and a rollback after
// an interrupted rekey depends on the journal being replayed under the old key, which a start-up
// that tries the built-in key first cannot promise.
//
// The data file must not be open elsewhere in this process while run() works.
class Rekey {
public:
    // copyName: the copy's file name beside the file, as Compactor takes it.
    Rekey(const QString& dataPath, const FileKey& oldKey, const FileKey& newKey, const QString& newDigest,
          const QString& copyName = {});

    // Throws DataError on failure; replaced() then tells whether the new file is in place.
    void run(const Compactor::StepHook& beforeStep = {});
    bool replaced() const { return m_compactor.replaced(); }

private:
    Compactor m_compactor;
};
