#pragma once

#include <QByteArray>
#include <QString>

// Where the rollback journal of a data file lives. Not beside the file: a file-sync engine
// (Syncthing, Nextcloud, Dropbox) copies whatever lies in the data file's folder to the user's
// other computers, where it would lie beside another, diverged copy of the file, and a journal left
// hot there would be rolled into that copy. The journals are kept in a folder of this computer's own
// that no sync engine takes, "quorrin/journals" in the user's state folder ($XDG_STATE_HOME, by
// default ~/.local/state), readable by its owner only, and named by the identity of the file they
// belong to rather than by its name: device, inode and, where the file system keeps it, the birth
// time ("journal-fd01_2a4b7_65f1c2d3.1b2e44a0"). A journal a crash left hot is rolled back by the
// next open of exactly that file; a file renamed over the path afterwards (a sync engine's new
// copy) is another file and never gets it.
//
// Each journal also carries its file's identity in bytes of its first header the engine never
// reads (the stamp). A journal under a file's name that is stamped for another file, or not at all,
// did not come from that file's writes: it is set aside (renamed to "<name>.unmatched") and never
// rolled back.
//
// A journal from before journals were kept here lies beside its file as "<name>-journal". It is
// taken in (stamped, moved here, and then rolled back by the engine as any other) by the first open
// of the file for writing, but only while it can be this computer's own: it is unstamped, it came
// into being before this computer's folder of journals did (the birth of its file "journal"; a
// sync engine's copy of anyone's journal that arrives later is younger), and not before the data
// file itself (a file put over the path later is younger than the journal). Any other file beside
// the data file is left as it is, neither used nor removed.
class JournalPlace {
public:
    // The folder of journals.
    static QString folder();
    // Makes the folder (mode 0700) and its first file when missing; false when it cannot be made.
    static bool makeFolder();

    // The identity of the file at path (symlinks followed) as journal names carry it; empty when
    // nothing is there.
    static QByteArray identityOf(const QByteArray& path);
    // The path of the journal, or of the write-ahead log, of the file with identity.
    static QByteArray pathFor(const QByteArray& identity, bool log = false);
    // The path the journal of the file at dataPath has now; empty when there is no file.
    static QString journalPathFor(const QString& dataPath);

    // The stamp is written at this offset of a journal's first header, which the engine writes in
    // one piece of at least 512 bytes and reads only the first 28 of.
    static constexpr int stampOffset = 256;
    static constexpr int stampSize = 128;
    static QByteArray stampFor(const QByteArray& identity);

    // Whether the journal at path may be used for the file with identity: true when it is there and
    // stamped for it, or is blank (an empty file or a zero header, which the engine never rolls
    // back). One stamped otherwise is set aside, and false is returned as when there is none.
    static bool admit(const QByteArray& path, const QByteArray& identity);

    // Takes in the journal from before, beside the file at dataPath (see above); false only when
    // one that had to be taken in could not be.
    static bool adoptOld(const QByteArray& dataPath, const QByteArray& identity);
};
