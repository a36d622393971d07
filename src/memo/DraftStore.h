#pragma once

#include "FieldValue.h"

#include <optional>

class Connection;

// A memo change not yet posted, kept inside the data file (table "草稿", one row at most) so that a
// crash or a power cut does not lose what was typed. It lives in the encrypted file like every
// memo; nothing of it is written anywhere else. Other programs ignore the extra table.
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

    // Replaces the draft with this one, in one transaction.
    void save(const Draft& draft);
    // Removes the draft; nothing is written when there is none.
    void clear();
    std::optional<Draft> load();

private:
    bool tableExists();

    Connection& m_connection;
};
