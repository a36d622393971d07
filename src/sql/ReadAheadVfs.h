#pragma once

// A layer over SQLite's own file access that reads the database file ahead in large pieces when
// it is read in order, upwards or downwards, so that reading a whole table (what a view does when
// it opens) or checking a whole file (which walks its trees from the last page down) costs a few
// thousand system calls instead of one per page. Everything else passes straight through.
//
// The bytes read ahead are the file's as stored (still enciphered) and are only used while this
// connection holds its lock on the file, so nothing another writer changes can be read stale:
// every lock change, write or truncation drops them. A file in write-ahead-log mode is read page
// by page as usual.
class ReadAheadVfs {
public:
    // The registered name to open databases with, or nullptr (SQLite's default) if registering
    // failed.
    static const char* name();
};
