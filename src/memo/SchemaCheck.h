#pragma once

class Database;

// A data file is data, never code. Triggers never fire on the program's connections (see
// Database); what else a file from elsewhere could store to act on the program's writes is
// refused at the open: a view or a virtual table in place of a table the program writes (the
// account, the settings, the memos, the groups, and the draft, the trash, the versions and the
// windows' places when present), or a column of such a table whose default is an expression (a function
// called on every insert) rather than a fixed value. Conflict clauses stored with the tables cannot act
// either: every write says OR ABORT, which overrides them.
class SchemaCheck {
public:
    // Throws DataError, its first line a Chinese reason naming the table and what to do, its
    // second line the file's path, for the first such table or column. A missing table passes:
    // opening its view reports it.
    static void check(Database& db);
};
