#pragma once

#include "FileIdentity.h"

#include <QString>
#include <optional>

// An open folder. Files in it are reached by their names relative to it, so a folder path that
// is renamed or re-linked meanwhile cannot send an operation to another folder.
class FolderHandle {
public:
    FolderHandle() = default;
    // Throws DataError when the folder cannot be opened.
    explicit FolderHandle(const QString& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const QString& path() const { return m_path; }

    std::optional<FileIdentity> identityOf(const QString& name) const;
    // Unlinks name; nothing there is no error.
    void removeIfPresent(const QString& name) const;
    // Flushes the file name to disk, after checking it is still the file expected.
    void syncFile(const QString& name, const FileIdentity& expected) const;
    // Moves from over to in one step: the name always holds the old or the new file.
    void rename(const QString& from, const QString& to) const;
    // Moves from to the name to, which must be free: a file already there is never replaced.
    void renameToNew(const QString& from, const QString& to) const;
    // Flushes the folder's entries to disk.
    void sync() const;

private:
    [[noreturn]] void fail(const QString& what, const QString& name, int error) const;

    QString m_path;
    int m_fd = -1;
};
