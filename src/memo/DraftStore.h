#pragma once

#include "FieldValue.h"

#include <optional>

class Connection;
class Database;

// A memo change not yet posted, kept inside the data file (table "草稿", one row at most for each
// computer, ComputerId in its "电脑") so that a crash or a power cut does not lose what was typed;
// another computer's draft, come with a synced copy of the file, is left alone. It lives in the encrypted
// file like every memo; other programs ignore the extra table. A change the data file cannot take is kept in
// a file of its own with the same table (DraftFile).
class DraftStore {
public:
    struct Draft {
        qint64 memo = 0; // the memo's rowid; 0 for a new memo not yet posted
        FieldValue date;
        FieldValue title;
        FieldValue content;
        FieldValue group;
    };

    explicit DraftStore(Connection& connection);
    explicit DraftStore(Database& db);

    // Replaces the draft with this one, in one transaction.
    void save(const Draft& draft);
    // Removes the draft; nothing is written when there is none.
    void clear();
    std::optional<Draft> load();

private:
    bool tableExists();
    bool hasComputer();

    Database& m_db;
};
