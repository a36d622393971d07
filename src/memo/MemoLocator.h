#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// Finds one memo again in another copy of the data file, by its identity (MemoIdentity): a window
// that reads a file a sync engine put in place of its own comes back to the memo it showed, and
// puts the text being typed on that memo.
class MemoLocator {
public:
    struct Key {
        QString identity;
        QString version;
        bool known() const { return !identity.isEmpty(); }
    };
    // The identity and current version of the memo with rowid (for a memo of a file from elsewhere
    // not yet written, the ones it will be given); empty when there is no such memo.
    static Key of(Database& db, qint64 rowid);
    // The rowid of the memo with key's identity, 0 when the file has none; hint: its rowid in the
    // copy key was taken from, where a memo not yet written since it came from elsewhere still is.
    static qint64 find(Database& db, const Key& key, qint64 hint);
    // Marks the memo as changed on both sides (MemoIdentity::changedOnBoth, added when missing), in
    // a transaction of its own.
    static void markChangedOnBoth(Database& db, const QString& identity);
    // Gives the memo with rowid (just added in place of one deleted on the other side) the identity
    // it had, so both copies know it as one memo, and takes that memo out of the trash, in one
    // transaction.
    static void takeIdentity(Database& db, qint64 rowid, const QString& identity);
};
