/*
 * Registers an SQLite VFS that hands calls on to the previous default VFS and can make a chosen
 * write or sync fail. xOpen() gives the engine a ShimFile whose method table is kMethods, so later
 * calls on that file pass through the wrappers here, which forward them to the real file object.
 * xWrite() and xSync() count each call and ask failNow() whether to return the armed error
 * instead. The state sits in one Shim, so all open files share the same counters, fault and denied
 * path. install() has to run before a database is opened, or that database bypasses the shim.
 */
#include "FaultVfs.h"

#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace {

struct Shim {
    // The former default VFS; null until install() has run, which is also how install() recognises
    // a second call.
    sqlite3_vfs* base = nullptr;
    sqlite3_vfs vfs{};
    FaultVfs::Fault fault;
    bool armed = false;
    // Counts attempts, including those that are made to fail, whether or not a fault is armed.
    int writes = 0;
    int syncs = 0;
    int injected = 0;
    long totalInjected = 0;
    QByteArray denied; // absolute path of a file that may not be opened for writing
};

Shim& shim()
{
    // SQLite keeps the pointer to the registered vfs member, so the object must never move; a
    // function-local static keeps its address until the process ends.
    static Shim s;
    return s;
}

// Our file object: the default VFS's own object lives right behind it, in the same allocation.
struct ShimFile {
    // Must stay the first member: the engine only knows a sqlite3_file pointer, which real() and
    // xOpen() cast to ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file)->real;
}

// count is the number of the current call, starting at 1. With at = 3, a passing fault hits call 3
// only; a lasting one hits 3, 4, 5 and so on until disarm().
bool failNow(FaultVfs::Target target, int count)
{
    const Shim& s = shim();
    if (!s.armed || s.fault.target != target)
        return false;
    return count == s.fault.at || (s.fault.lasting && count > s.fault.at);
}

int inject()
{
    ++shim().injected;
    ++shim().totalInjected;
    return shim().fault.code;
}

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = real(f);
    // The real file has no method table when its open failed, and then there is nothing to close.
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}

int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // The counter goes up before the test, so the first write after arm() is number 1. A failed
    // write never reaches the real file, so none of its bytes are stored.
    if (failNow(FaultVfs::Target::Write, ++shim().writes))
        return inject();
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}

int xSync(sqlite3_file* f, int flags)
{
    // Syncs have their own counter, so a fault aimed at the third sync is not shifted by the
    // writes in between.
    if (failNow(FaultVfs::Target::Sync, ++shim().syncs))
        return inject();
    return real(f)->pMethods->xSync(real(f), flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

int xLock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xLock(real(f), level);
}

int xUnlock(sqlite3_file* f, int level)
{
    return real(f)->pMethods->xUnlock(real(f), level);
}

int xCheckReservedLock(sqlite3_file* f, int* result)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), result);
}

int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    // The shared-memory methods exist only from version 2 of the table, so iVersion must be tested
    // before the pointer is read. Without them the engine gets an I/O error, as this wrapper
    // cannot provide the memory itself.
    return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(real(f), page, size, extend, p) : SQLITE_IOERR_SHMMAP;
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(real(f), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}

void xShmBarrier(sqlite3_file* f)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    if (m->iVersion >= 2 && m->xShmBarrier)
        m->xShmBarrier(real(f));
}

int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(real(f), deleteFlag) : SQLITE_OK;
}

int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** p)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    // Memory-mapped reads came with version 3. SQLITE_OK with a null pointer tells the engine that
    // no mapping is available, and it falls back to xRead().
    if (m->iVersion >= 3 && m->xFetch)
        return m->xFetch(real(f), offset, amount, p);
    *p = nullptr;
    return SQLITE_OK;
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    const sqlite3_io_methods* m = real(f)->pMethods;
    return m->iVersion >= 3 && m->xUnfetch ? m->xUnfetch(real(f), offset, p) : SQLITE_OK;
}

// Claims version 3 whatever the real file supports, which is why the shared-memory and fetch
// wrappers check the real table's version themselves. The entries are positional and must keep the
// order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    Shim& s = shim();
    auto* f = reinterpret_cast<ShimFile*>(file);
    // f + 1 is the first byte after the ShimFile; install() enlarged szOsFile so that the engine's
    // allocation has room for the real object there.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // Cleared first, so that an open failing early leaves null here and not leftover memory, which
    // the test below would take for a method table.
    f->real->pMethods = nullptr;
    // name is null for temporary files, which are never denied. Both sides are absolute UTF-8
    // paths, so a relative name still matches. Flags READWRITE | CREATE (2 + 4) become READONLY
    // (1), and the other flags are kept.
    if (name && !s.denied.isEmpty() && (flags & SQLITE_OPEN_READWRITE) &&
        QFileInfo(QString::fromUtf8(name)).absoluteFilePath().toUtf8() == s.denied) {
        // What the default VFS does itself when the system answers EACCES: open read-only.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = s.base->xOpen(s.base, name, f->real, flags, outFlags);
    // The engine calls xClose whenever pMethods is set, even after a failed open.
    file->pMethods = f->real->pMethods ? &kMethods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // This and the wrappers below pass the base VFS itself as first argument, not the shim,
    // because its functions may read their own fields, such as pAppData.
    return shim().base->xDelete(shim().base, name, syncDir);
}

int xAccess(sqlite3_vfs*, const char* name, int flags, int* result)
{
    return shim().base->xAccess(shim().base, name, flags, result);
}

int xFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return shim().base->xFullPathname(shim().base, name, size, out);
}

void* xDlOpen(sqlite3_vfs*, const char* name)
{
    return shim().base->xDlOpen(shim().base, name);
}

void xDlError(sqlite3_vfs*, int size, char* message)
{
    shim().base->xDlError(shim().base, size, message);
}

void (*xDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return shim().base->xDlSym(shim().base, handle, symbol);
}

void xDlClose(sqlite3_vfs*, void* handle)
{
    shim().base->xDlClose(shim().base, handle);
}

int xRandomness(sqlite3_vfs*, int size, char* out)
{
    return shim().base->xRandomness(shim().base, size, out);
}

int xSleep(sqlite3_vfs*, int microseconds)
{
    return shim().base->xSleep(shim().base, microseconds);
}

int xCurrentTime(sqlite3_vfs*, double* now)
{
    return shim().base->xCurrentTime(shim().base, now);
}

int xGetLastError(sqlite3_vfs*, int size, char* out)
{
    return shim().base->xGetLastError(shim().base, size, out);
}

int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return shim().base->xCurrentTimeInt64(shim().base, now);
}

int xSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return shim().base->xSetSystemCall(shim().base, name, call);
}

sqlite3_syscall_ptr xGetSystemCall(sqlite3_vfs*, const char* name)
{
    return shim().base->xGetSystemCall(shim().base, name);
}

const char* xNextSystemCall(sqlite3_vfs*, const char* name)
{
    return shim().base->xNextSystemCall(shim().base, name);
}

} // namespace

void FaultVfs::install()
{
    Shim& s = shim();
    // A second pass would find the shim as the default VFS and make it its own base, so that every
    // call would recurse without end.
    if (s.base)
        return;
    s.base = sqlite3_vfs_find(nullptr);
    // The wrappers call xCurrentTimeInt64 (version 2) and the system call methods (version 3)
    // without checking, so the base must have them.
    Q_ASSERT(s.base && s.base->iVersion >= 3);
    // The size covers both objects in one allocation: with a 16-byte ShimFile and a base size of
    // 120, the engine reserves 136 bytes per file. The null after the path length is the list
    // link, which SQLite fills in on registration.
    s.vfs = {3,
             int(sizeof(ShimFile)) + s.base->szOsFile,
             s.base->mxPathname,
             nullptr,
             "quorrin-fault",
             nullptr,
             xOpen,
             xDelete,
             xAccess,
             xFullPathname,
             xDlOpen,
             xDlError,
             xDlSym,
             xDlClose,
             xRandomness,
             xSleep,
             xCurrentTime,
             xGetLastError,
             xCurrentTimeInt64,
             xSetSystemCall,
             xGetSystemCall,
             xNextSystemCall};
    // The 1 makes it the default, so opens that name no VFS use it.
    sqlite3_vfs_register(&s.vfs, 1);
}

void FaultVfs::arm(const Fault& fault)
{
    Shim& s = shim();
    s.fault = fault;
    s.armed = true;
    // totalInjected is left out on purpose of the reset, as it runs for the whole process.
    s.writes = s.syncs = s.injected = 0;
}

void FaultVfs::disarm()
{
    // The counters and the fault stay as they are, so a test can still read them after disarming.
    shim().armed = false;
}

int FaultVfs::writes()
{
    return shim().writes;
}

int FaultVfs::syncs()
{
    return shim().syncs;
}

int FaultVfs::injected()
{
    return shim().injected;
}

long FaultVfs::totalInjected()
{
    return shim().totalInjected;
}

void FaultVfs::denyWriting(const QString& path)
{
    // xOpen() takes an empty value as no file denied. A relative path is resolved against the
    // working directory at the time of this call.
    shim().denied = path.isEmpty() ? QByteArray() : QFileInfo(path).absoluteFilePath().toUtf8();
}
