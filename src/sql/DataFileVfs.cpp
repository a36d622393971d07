#include "DataFileVfs.h"

#include "JournalPlace.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

constexpr int kChunk = 256 * 1024;
// How far below the last read a read may start and still count as reading downwards.
constexpr sqlite3_int64 kNear = sqlite3_int64{64} * 1024;

struct File {
    sqlite3_file base;
    sqlite3_file* real;      // the underlying file, in the memory right after this struct
    char* buffer;            // kChunk bytes once reading ahead started
    sqlite3_int64 start;     // file offset of buffer[0]
    sqlite3_int64 length;    // bytes of the buffer that hold the file
    sqlite3_int64 lastStart; // where the last read started, to tell reading downwards
    sqlite3_int64 lastEnd;   // where the last read ended, to tell reading in order
    bool enabled;            // the main database file, not in write-ahead-log mode
    char* path;              // the path the underlying file was opened with, while it is open
    bool stamps;             // a journal: its first header carries the stamp
    char stamp[JournalPlace::stampSize];
};

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

File* of(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

void drop(File* f)
{
    f->length = 0;
    f->lastStart = f->lastEnd = -1;
}

int closeFile(sqlite3_file* file)
{
    File* f = of(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    sqlite3_free(f->path);
    f->path = nullptr;
    return rc;
}

// Fills the buffer with the file's bytes from start on (at most kChunk, never past the end) and
// copies the read asked for out of it; false if the buffer cannot hold that read.
bool readAhead(File* f, sqlite3_int64 start, void* out, int amount, sqlite3_int64 offset)
{
    sqlite3_file* real = f->real;
    sqlite3_int64 size = 0;
    if (!f->buffer)
        f->buffer = static_cast<char*>(sqlite3_malloc(kChunk));
    if (!f->buffer || real->pMethods->xFileSize(real, &size) != SQLITE_OK)
        return false;
    const sqlite3_int64 want = std::min<sqlite3_int64>(kChunk, size - start);
    if (offset < start || offset + amount > start + want)
        return false;
    f->length = 0;
    if (real->pMethods->xRead(real, f->buffer, int(want), start) != SQLITE_OK)
        return false;
    f->start = start;
    f->length = want;
    std::memcpy(out, f->buffer + (offset - start), size_t(amount));
    return true;
}

int readFile(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    File* f = of(file);
    const sqlite3_int64 lastStart = f->lastStart;
    const sqlite3_int64 lastEnd = f->lastEnd;
    f->lastStart = offset;
    f->lastEnd = offset + amount;
    if (f->enabled && amount < kChunk) {
        if (f->length > 0 && offset >= f->start && offset + amount <= f->start + f->length) {
            std::memcpy(out, f->buffer + (offset - f->start), size_t(amount));
            return SQLITE_OK;
        }
        // Reading in order, from the first page up: the pages after this one come next.
        if (offset == lastEnd && readAhead(f, offset, out, amount, offset))
            return SQLITE_OK;
        // Reading from the last page down, as an integrity check walks a tree, with a page or
        // a few skipped now and then: the pages before the last read come next.
        if (lastStart >= 0 && offset + amount <= lastStart && lastStart - offset < kNear &&
            readAhead(f, std::max<sqlite3_int64>(0, lastStart - kChunk), out, amount, offset))
            return SQLITE_OK;
    }
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

int writeFile(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    File* f = of(file);
    drop(f);
    constexpr int stampEnd = JournalPlace::stampOffset + JournalPlace::stampSize;
    if (!f->stamps || offset != 0 || amount < stampEnd)
        return f->real->pMethods->xWrite(f->real, data, amount, offset);
    // A journal's first header, in one piece: the stamp goes into bytes of it the engine has zeroed
    // and never reads, in the same write.
    char* header = static_cast<char*>(sqlite3_malloc(amount));
    if (!header)
        return SQLITE_IOERR_NOMEM;
    std::memcpy(header, data, size_t(amount));
    std::memcpy(header + JournalPlace::stampOffset, f->stamp, JournalPlace::stampSize);
    const int rc = f->real->pMethods->xWrite(f->real, header, amount, offset);
    sqlite3_free(header);
    return rc;
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size)
{
    File* f = of(file);
    drop(f);
    return f->real->pMethods->xTruncate(f->real, size);
}

int syncFile(sqlite3_file* file, int flags)
{
    return of(file)->real->pMethods->xSync(of(file)->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return of(file)->real->pMethods->xFileSize(of(file)->real, size);
}

int lockFile(sqlite3_file* file, int level)
{
    File* f = of(file);
    drop(f);
    return f->real->pMethods->xLock(f->real, level);
}

int unlockFile(sqlite3_file* file, int level)
{
    File* f = of(file);
    drop(f);
    return f->real->pMethods->xUnlock(f->real, level);
}

int checkReservedLock(sqlite3_file* file, int* out)
{
    return of(file)->real->pMethods->xCheckReservedLock(of(file)->real, out);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    return of(file)->real->pMethods->xFileControl(of(file)->real, op, arg);
}

int sectorSize(sqlite3_file* file)
{
    return of(file)->real->pMethods->xSectorSize(of(file)->real);
}

int deviceCharacteristics(sqlite3_file* file)
{
    return of(file)->real->pMethods->xDeviceCharacteristics(of(file)->real);
}

int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    // Write-ahead-log mode: another connection may write pages while this one reads, so no more
    // reading ahead for this file.
    File* f = of(file);
    f->enabled = false;
    drop(f);
    return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
}

int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return of(file)->real->pMethods->xShmLock(of(file)->real, offset, n, flags);
}

void shmBarrier(sqlite3_file* file)
{
    of(file)->real->pMethods->xShmBarrier(of(file)->real);
}

int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    return of(file)->real->pMethods->xShmUnmap(of(file)->real, deleteFlag);
}

// A name the engine made from a database's full path as fullPathname() gives it: the file's own
// path, then kMark and its identity, then what the engine added ("-journal", "-wal", "-mj...").
constexpr char kMark = '\x01';

struct Name {
    enum Kind { Plain, Database, Journal, Log, JournalList };
    Kind kind = Plain;
    QByteArray path;     // the file's own path, for a database
    QByteArray identity; // the database file's identity
};

Name parse(const char* name)
{
    Name parsed;
    const char* mark = name ? std::strrchr(name, kMark) : nullptr;
    if (!mark)
        return parsed;
    parsed.path = QByteArray(name, qsizetype(mark - name));
    QByteArray rest(mark + 1);
    if (rest.endsWith("-journal")) {
        parsed.kind = Name::Journal;
        rest.chop(8);
    } else if (rest.endsWith("-wal")) {
        parsed.kind = Name::Log;
        rest.chop(4);
    } else if (rest.contains("-mj")) {
        // An identity holds hexadecimal digits, "_" and "." only: this is the list of journals of a
        // transaction over several files.
        parsed.kind = Name::JournalList;
    } else {
        parsed.kind = Name::Database;
    }
    parsed.identity = rest;
    return parsed;
}

QByteArray placeOf(const Name& name)
{
    return JournalPlace::pathFor(name.identity, name.kind == Name::Log);
}

// Opens the underlying file at path, which must stay valid while it is open.
int openReal(File* f, const char* path, int flags, int* outFlags)
{
    const int rc = g_real->xOpen(g_real, path, f->real, flags, outFlags);
    if (rc != SQLITE_OK && f->real->pMethods) {
        f->real->pMethods->xClose(f->real);
        f->real->pMethods = nullptr;
    }
    return rc;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = of(file);
    std::memset(f, 0, sizeof(File));
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->lastStart = f->lastEnd = -1;
    const Name parsed = parse(name);
    const bool writing = (flags & SQLITE_OPEN_READWRITE) != 0;
    int rc = SQLITE_OK;
    switch (parsed.kind) {
    case Name::Plain:
        // A database named while its file was not there would keep its journal beside it; one
        // the engine names itself (a temporary file) has none.
        if (name && writing &&
            (flags &
             (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL | SQLITE_OPEN_MASTER_JOURNAL)))
            return SQLITE_CANTOPEN;
        rc = openReal(f, name, flags, outFlags);
        break;
    case Name::Database: {
        // The file opened must be the one the name was given for: a journal named for it is rolled
        // back into it.
        f->path = sqlite3_mprintf("%s", parsed.path.constData());
        if (!f->path)
            return SQLITE_NOMEM;
        if (writing && !JournalPlace::makeFolder()) {
            rc = SQLITE_CANTOPEN;
            break;
        }
        rc = openReal(f, f->path, flags, outFlags);
        if (rc == SQLITE_OK && JournalPlace::identityOf(parsed.path) != parsed.identity)
            rc = SQLITE_CANTOPEN;
        if (rc == SQLITE_OK && writing && !JournalPlace::adoptOld(parsed.path, parsed.identity))
            rc = SQLITE_IOERR;
        if (rc != SQLITE_OK && f->real->pMethods) {
            f->real->pMethods->xClose(f->real);
            f->real->pMethods = nullptr;
        }
        break;
    }
    case Name::Journal:
    case Name::Log: {
        const QByteArray place = placeOf(parsed);
        if ((flags & SQLITE_OPEN_CREATE) && !JournalPlace::makeFolder())
            return SQLITE_CANTOPEN;
        // One under this file's name that is not its own is set aside before it could be used.
        JournalPlace::admit(place, parsed.identity);
        f->path = sqlite3_mprintf("%s", place.constData());
        if (!f->path)
            return SQLITE_NOMEM;
        rc = openReal(f, f->path, flags, outFlags);
        if (rc == SQLITE_OK && (flags & SQLITE_OPEN_CREATE))
            ::chmod(f->path, 0600);
        f->stamps = parsed.kind == Name::Journal;
        const QByteArray stamp = JournalPlace::stampFor(parsed.identity);
        std::memcpy(f->stamp, stamp.constData(), sizeof f->stamp);
        break;
    }
    case Name::JournalList:
        return SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK) {
        sqlite3_free(f->path);
        f->path = nullptr;
        return rc;
    }
    // Version 2: the shared-memory calls pass through; no memory-mapped pages are offered, as
    // the cipher could not use them anyway.
    f->enabled = (flags & SQLITE_OPEN_MAIN_DB) != 0 && f->real->pMethods->iVersion >= 2;
    f->base.pMethods = &g_methods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncFolder)
{
    const Name parsed = parse(name);
    switch (parsed.kind) {
    case Name::Journal:
    case Name::Log:
        return g_real->xDelete(g_real, placeOf(parsed).constData(), syncFolder);
    case Name::JournalList:
        return SQLITE_OK;
    case Name::Database:
        return g_real->xDelete(g_real, parsed.path.constData(), syncFolder);
    case Name::Plain:
        break;
    }
    return g_real->xDelete(g_real, name, syncFolder);
}

int accessFile(sqlite3_vfs*, const char* name, int what, int* out)
{
    const Name parsed = parse(name);
    switch (parsed.kind) {
    case Name::Journal:
    case Name::Log:
        if (what == SQLITE_ACCESS_EXISTS) {
            *out = JournalPlace::admit(placeOf(parsed), parsed.identity) ? 1 : 0;
            return SQLITE_OK;
        }
        return g_real->xAccess(g_real, placeOf(parsed).constData(), what, out);
    case Name::JournalList:
        *out = 0;
        return SQLITE_OK;
    case Name::Database:
        return g_real->xAccess(g_real, parsed.path.constData(), what, out);
    case Name::Plain:
        break;
    }
    return g_real->xAccess(g_real, name, what, out);
}

int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    const int rc = g_real->xFullPathname(g_real, name, size, out);
    if (rc != SQLITE_OK)
        return rc;
    const QByteArray identity = JournalPlace::identityOf(QByteArray(out));
    const size_t length = std::strlen(out);
    if (identity.isEmpty() || length + 1 + size_t(identity.size()) + 1 > size_t(size))
        return SQLITE_OK;
    out[length] = kMark;
    std::memcpy(out + length + 1, identity.constData(), size_t(identity.size()) + 1);
    return SQLITE_OK;
}

bool install()
{
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real || g_real->iVersion < 1)
        return false;
    g_methods = sqlite3_io_methods{};
    g_methods.iVersion = 2;
    g_methods.xClose = closeFile;
    g_methods.xRead = readFile;
    g_methods.xWrite = writeFile;
    g_methods.xTruncate = truncateFile;
    g_methods.xSync = syncFile;
    g_methods.xFileSize = fileSize;
    g_methods.xLock = lockFile;
    g_methods.xUnlock = unlockFile;
    g_methods.xCheckReservedLock = checkReservedLock;
    g_methods.xFileControl = fileControl;
    g_methods.xSectorSize = sectorSize;
    g_methods.xDeviceCharacteristics = deviceCharacteristics;
    g_methods.xShmMap = shmMap;
    g_methods.xShmLock = shmLock;
    g_methods.xShmBarrier = shmBarrier;
    g_methods.xShmUnmap = shmUnmap;
    // Everything but naming, opening, removing and finding files is the underlying layer's own.
    g_vfs = *g_real;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "quorrin-data-file";
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    // Room for the identity after a full path, and for what the engine adds to that.
    g_vfs.mxPathname = g_real->mxPathname + 128;
    g_vfs.xOpen = openFile;
    g_vfs.xDelete = deleteFile;
    g_vfs.xAccess = accessFile;
    g_vfs.xFullPathname = fullPathname;
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

} // namespace

const char* DataFileVfs::name()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = install(); });
    return installed ? g_vfs.zName : nullptr;
}
