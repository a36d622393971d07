#pragma once

#include <QString>

// A SQLite VFS of our own in front of the default one, for tests. Once installed it is the default
// VFS of the test process, so every file the program opens (data file and journal) goes through it
// unchanged; the cipher works above the VFS and sees an injected failure as the engine reports it.
//
// It counts the writes and syncs since the last arm() and can fail the k-th one: once, as a passing
// I/O error does, or from then on until disarm(), as a full disk does. It can also refuse to open a
// file for writing, as the system does for a read-only file to anyone but root.
class FaultVfs {
public:
    enum class Target { Write, Sync };
    struct Fault {
        Target target = Target::Write;
        int at = 1;           // the k-th write (or sync) after arm() fails, counting from 1
        int code = 0;         // the SQLite result code it fails with, e.g. SQLITE_IOERR_WRITE or SQLITE_FULL
        bool lasting = false; // every later write (or sync) fails too, until disarm()
    };

    // Registers the shim as the default VFS; later calls do nothing.
    static void install();

    static void arm(const Fault& fault);
    static void disarm();

    // Writes and syncs seen and failures injected since the last arm(); injected() also counts
    // after disarm() until the next arm().
    static int writes();
    static int syncs();
    static int injected();
    // Failures injected since the process started.
    static long totalInjected();

    // Opens of this file for writing are refused the way the system refuses a read-only file (the
    // engine then opens it read-only). An empty path allows writing again.
    static void denyWriting(const QString& path);
};
