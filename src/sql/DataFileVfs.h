#pragma once

// The layer over SQLite's own file access that every data file is opened through. It does two
// things.
//
// It keeps a data file's rollback journal (and write-ahead log) out of the file's folder, in the
// folder of journals of this computer, named by the file's identity and stamped with it (see
// JournalPlace): the engine names a journal after the database's full path, which this layer gives
// with the file's identity after it, and every open, removal or look-up of such a name is sent to
// the journal's place. A database whose file is not there when it is named is opened only to be
// read; a transaction over several journaled files, whose list of journals would lie beside the
// data file, is refused.
//
// And it reads the database file ahead in large pieces when it is read in order, upwards or
// downwards, so that reading a whole table (what a view does when it opens) or checking a whole
// file (which walks its trees from the last page down) costs a few thousand system calls instead of
// one per page. The bytes read ahead are the file's as stored (still enciphered) and are only used
// while this connection holds its lock on the file, so nothing another writer changes can be read
// stale: every lock change, write or truncation drops them. A file in write-ahead-log mode is read
// page by page as usual.
class DataFileVfs {
public:
    // The registered name to open databases with, or nullptr (SQLite's default) if registering
    // failed.
    static const char* name();
};
