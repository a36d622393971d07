#include "ReadAheadVfs.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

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
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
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

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = of(file);
    std::memset(f, 0, sizeof(File));
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->lastStart = f->lastEnd = -1;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        return rc;
    }
    // Version 2: the shared-memory calls pass through; no memory-mapped pages are offered, as
    // the cipher could not use them anyway.
    f->enabled = (flags & SQLITE_OPEN_MAIN_DB) != 0 && f->real->pMethods->iVersion >= 2;
    f->base.pMethods = &g_methods;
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
    // Everything but opening files is the underlying layer's own.
    g_vfs = *g_real;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "quorrin-readahead";
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.xOpen = openFile;
    return sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
}

} // namespace

const char* ReadAheadVfs::name()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] { installed = install(); });
    return installed ? g_vfs.zName : nullptr;
}
