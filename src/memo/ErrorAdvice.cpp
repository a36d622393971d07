/*
 * Turns an exception into the text the user reads. The codes a DataError carries are first sorted
 * into a Trouble, by engineTrouble() or systemTrouble(), and firstLine() gives the Chinese advice
 * for it; text() puts that above the error's own message. Several codes share one Trouble when the
 * user would do the same about them. Apart from this, one replaceable handler is kept for the case
 * of a data file that was replaced while open.
 */
#include "ErrorAdvice.h"

#include "DataError.h"

#include <QStringList>
#include <cerrno>
#include <new>
#include <sqlcipher/sqlite3.h>

namespace {

// The one handler of the program, made on the first call and empty until set. The reference lets
// the setter assign to it and fileReplaced() run it.
std::function<bool()>& replacedHandler()
{
    static std::function<bool()> handler;
    return handler;
}

// What went wrong, as far as the user can do something about it.
enum class Trouble {
    // Neither code is set: firstLine() returns an empty string and text() shows the message alone.
    None,
    Replaced,
    Full,
    Disk,
    Damaged,
    NotDataFile,
    CannotOpen,
    ReadOnly,
    JournalReadOnly,
    ReadOnlyDisk,
    Permission,
    Missing,
    InTheWay,
    FolderInPlace,
    Busy,
    Memory,
    Refused,
    Structure,
    TooBig,
    OtherEngine,
    OtherSystem,
};

bool isFullDisk(int error)
{
    // A quota used up and a file-size limit reached count as a full disk, since the advice for
    // Full speaks of both lack of space and a file over the allowed size.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool isPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// A failed system call, by its errno.
Trouble systemTrouble(int error)
{
    if (isFullDisk(error))
        return Trouble::Full;
    if (isPermission(error))
        return Trouble::Permission;
    switch (error) {
    case EIO:
        return Trouble::Disk;
    case EROFS:
        return Trouble::ReadOnlyDisk;
    case ENOENT:
    // ENOTDIR means a part of the path is not a folder, so nothing can exist below it: the same to
    // the user as a missing file.
    case ENOTDIR:
        return Trouble::Missing;
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
        return Trouble::InTheWay;
    case ENOMEM:
        return Trouble::Memory;
    default:
        // The advice for this one points to the system's reason below it, which has to come from
        // the error's own message.
        return Trouble::OtherSystem;
    }
}

// An error of the engine, by its result code (the primary code, code & 0xff, and where it tells
// more, the extended code or the errno of the system call behind it).
Trouble engineTrouble(int code, int systemError)
{
    // Compared whole, before the switch, which sees the low byte alone and could not tell this
    // value from an engine code that shares it.
    if (code == DataError::fileReplaced)
        return Trouble::Replaced;
    // An extended code keeps its primary code in the low byte: SQLITE_IOERR_NOMEM is 3082, or 12 *
    // 256 + 10, and 3082 & 0xff is 10, SQLITE_IOERR. The cases compare the full code where the
    // extended part changes the advice.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Trouble::Full;
    case SQLITE_IOERR:
        if (code == SQLITE_IOERR_NOMEM)
            return Trouble::Memory;
        // A write beyond a file-size limit, or one the system refuses for want of space.
        if (isFullDisk(systemError))
            return Trouble::Full;
        // A folder under the journal's name, which the engine reads as a journal left behind.
        if (systemError == EISDIR)
            return Trouble::FolderInPlace;
        return Trouble::Disk;
    case SQLITE_CORRUPT:
        return Trouble::Damaged;
    case SQLITE_NOTADB:
        return Trouble::NotDataFile;
    case SQLITE_CANTOPEN:
        // The errno is more exact than the engine's code here: CannotOpen has to name several
        // possible causes, Permission just one.
        if (isPermission(systemError))
            return Trouble::Permission;
        // The data file opens only as a regular file, so the folder is where its journal goes.
        if (code == SQLITE_CANTOPEN_ISDIR || systemError == EISDIR)
            return Trouble::FolderInPlace;
        return Trouble::CannotOpen;
    case SQLITE_READONLY:
        // A file left half-written needs its journal played back, which a read-only file refuses.
        if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
            return Trouble::JournalReadOnly;
        return Trouble::ReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Trouble::Permission;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        return Trouble::Busy;
    case SQLITE_NOMEM:
        return Trouble::Memory;
    // A trigger that raises an abort is reported under this code too, so the change refused need
    // not be a duplicate or an empty field.
    case SQLITE_CONSTRAINT:
        return Trouble::Refused;
    // The engine's general code, which it gives for a statement naming a table or column the file
    // lacks; hence the advice about the file's structure.
    case SQLITE_ERROR:
        return Trouble::Structure;
    case SQLITE_TOOBIG:
        return Trouble::TooBig;
    // The system cannot handle files as large as the engine needs; the advice for Full covers a
    // file over the allowed size.
    case SQLITE_NOLFS:
        return Trouble::Full;
    default:
        return Trouble::OtherEngine;
    }
}

// Shared by firstLine(), for codes that mean memory ran out, and text(), for std::bad_alloc, which
// is no DataError.
QString outOfMemory()
{
    return QStringLiteral("内存不足，操作没有完成。请关闭其他程序后再试。");
}

Trouble troubleOf(const DataError& error)
{
    // The engine's code goes first because an engine error may carry an errno as well, and
    // engineTrouble() weighs the two together. The errno decides alone when there is no engine
    // code.
    if (error.sqliteCode() != 0)
        return engineTrouble(error.sqliteCode(), error.systemError());
    if (error.systemError() != 0)
        return systemTrouble(error.systemError());
    return Trouble::None;
}

} // namespace

QString ErrorAdvice::firstLine(const DataError& error)
{
    switch (troubleOf(error)) {
    case Trouble::None:
        return {};
    case Trouble::Replaced:
        return QStringLiteral("数据文件在使用中被移走、删除或换成了另一个文件，修改没有保存。"
                              "文件若还在原处，程序会重新打开它，输入的内容仍待保存，请检查后再保存；"
                              "否则请把文件放回原处后再保存。");
    case Trouble::Full:
        return QStringLiteral("磁盘空间不足（或文件超出了允许的大小），操作没有完成，也没有写入任何修改。"
                              "请腾出磁盘空间后再试。");
    case Trouble::Disk:
        return QStringLiteral("读写磁盘时出错，操作没有完成。请检查磁盘及其连接后再试；"
                              "若一再出错，请换用备份。");
    case Trouble::Damaged:
        return QStringLiteral(
            "数据文件已损坏，无法使用。请换用备份（在数据文件旁名字以“-备份”结尾的文件夹中）。");
    case Trouble::NotDataFile:
        return QStringLiteral("无法读取数据文件：它不是 Quorrin 的数据文件，或已损坏，或用了另一个密钥加密。"
                              "请检查文件，或换用备份。");
    case Trouble::CannotOpen:
        return QStringLiteral(
            "无法打开数据文件：文件不存在、已被移走或无权访问。请把文件放回原处或检查权限。");
    case Trouble::ReadOnly:
        return QStringLiteral("数据文件或它所在的文件夹是只读的，修改没有保存。"
                              "请允许写入该文件和文件夹（或把它移到可写的位置）后再保存。");
    case Trouble::JournalReadOnly:
        return QStringLiteral("数据文件上次没有写完，要用它旁边的日志文件恢复，但文件或文件夹是只读的。"
                              "请允许写入该文件和文件夹后再打开。");
    case Trouble::ReadOnlyDisk:
        return QStringLiteral("文件所在的磁盘是只读的，操作没有完成。请把文件移到可写的磁盘后再试。");
    case Trouble::Permission:
        return QStringLiteral("没有访问该文件或它所在文件夹的权限，操作没有完成。"
                              "请检查文件和文件夹的所有者及读写权限后再试。");
    case Trouble::Missing:
        return QStringLiteral("文件或文件夹不存在，操作没有完成。请检查它是否被移走或删除后再试。");
    case Trouble::InTheWay:
        return QStringLiteral("该位置上已有同名的文件或文件夹，操作没有完成。请移走它后再试。");
    case Trouble::FolderInPlace:
        return QStringLiteral(
            "无法打开数据文件或它的日志文件（它在本机的日志文件夹里）：该位置上是一个文件夹，"
            "操作没有完成。请移走这个文件夹后再试。");
    case Trouble::Busy:
        return QStringLiteral("数据文件正被另一个程序使用，操作没有完成。请关闭使用它的程序，稍后再试。");
    case Trouble::Memory:
        return outOfMemory();
    case Trouble::Refused:
        return QStringLiteral("数据文件拒绝了这项修改（与文件中已有的数据或规则冲突），修改没有保存。"
                              "请检查输入的内容后再试。");
    case Trouble::Structure:
        return QStringLiteral("数据文件的结构不对（缺少表或字段，或表被换成了别的东西），"
                              "它不是完好的 Quorrin 数据文件。请换用备份。");
    case Trouble::TooBig:
        return QStringLiteral("内容太大，数据文件存不下，修改没有保存。请缩短内容后再试。");
    case Trouble::OtherEngine:
        // The number shown is the full result code, extended part included, not the low byte the
        // choice was made by.
        return QStringLiteral(
                   "读写数据文件时出错（错误码 %1），操作没有完成。请再试一次；若一再出错，请换用备份。")
            .arg(error.sqliteCode());
    case Trouble::OtherSystem:
        return QStringLiteral("系统拒绝了这项操作，操作没有完成。请按下面系统给出的原因处理后再试。");
    }
    // Reached if a Trouble has no case above. The switch has no default, so a compiler can warn of
    // a value left out; such an error would show its message without advice.
    return {};
}

QString ErrorAdvice::text(const std::exception& error)
{
    QString message = QString::fromUtf8(error.what());
    // Tested before the cast to DataError, which would fail for it and leave the user with the
    // bare what() text.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return outOfMemory() + QLatin1Char('\n') + message;
    const auto* dataError = dynamic_cast<const DataError*>(&error);
    if (!dataError)
        return message;
    const QString advice = firstLine(*dataError);
    if (advice.isEmpty())
        return message;
    QStringList lines{advice, message};
    // The path gets a third line only when the message does not already name it. A message such as
    // "Cannot remove /opt/a.dat" for the path /opt/a.dat stays at two lines.
    if (!dataError->path().isEmpty() && !message.contains(dataError->path()))
        lines << dataError->path();
    return lines.join(QLatin1Char('\n'));
}

bool ErrorAdvice::isFileReplaced(const std::exception& error)
{
    // The cast gives null for any other kind of exception, so the answer is then false.
    const auto* dataError = dynamic_cast<const DataError*>(&error);
    return dataError && dataError->sqliteCode() == DataError::fileReplaced;
}

void ErrorAdvice::setFileReplacedHandler(std::function<bool()> handler)
{
    // Takes the place of the handler set before; an empty function turns it off. It stays until
    // replaced, so whatever it refers to must live that long.
    replacedHandler() = std::move(handler);
}

bool ErrorAdvice::fileReplaced()
{
    // Calling an empty std::function throws, so it is tested first; with no handler the answer is
    // false, and the error is left for the caller to show.
    return replacedHandler() && replacedHandler()();
}
