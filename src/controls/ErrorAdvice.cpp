/*
 * Builds the text shown for a caught exception and holds one replaceable callback for a data file
 * that was swapped while in use. text() starts from what() and, for a DataError whose code has
 * advice, puts that advice in front. isFileReplaced() recognises the special code, so that a
 * caller can run the callback through fileReplaced().
 */
#include "ErrorAdvice.h"

#include "DataError.h"

#include <QStringList>

namespace {

// A static inside the function is built on first use, so a handler can be set at any point of
// startup.
std::function<void()>& replacedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The engine's result codes the advice depends on.
constexpr int kReadOnly = 8;
constexpr int kCantOpen = 14;
constexpr int kNotADatabase = 26;

QString firstLine(const DataError& error)
{
    const int code = error.sqliteCode();
    // Tested on the whole code, before the switch below reduces it to its low byte.
    if (code == DataError::fileReplaced)
        return QStringLiteral("数据文件在使用中被移走、删除或换成了另一个文件，修改没有保存。"
                              "文件若还在原处，程序会重新打开它，输入的内容仍待保存，请检查后再保存；"
                              "否则请把文件放回原处后再保存。");
    // The low byte of an SQLite extended code is its primary code: 264 & 0xff is 8, so read-only
    // variants share one advice.
    switch (code & 0xff) {
    case kReadOnly:
        return QStringLiteral("数据文件或它所在的文件夹是只读的，修改没有保存。"
                              "请允许写入该文件和文件夹（或把它移到可写的位置）后再保存。");
    case kNotADatabase:
        return QStringLiteral("无法读取数据文件：它不是 Quorrin 的数据文件，或已损坏，或用了另一个密钥加密。"
                              "请检查文件，或换用备份。");
    case kCantOpen:
        return QStringLiteral(
            "无法打开数据文件：文件不存在、已被移走或无权访问。请把文件放回原处或检查权限。");
    default:
        return {};
    }
}

} // namespace

QString ErrorAdvice::text(const std::exception& error)
{
    QString message = QString::fromUtf8(error.what());
    const auto* dataError = dynamic_cast<const DataError*>(&error);
    if (!dataError)
        return message;
    const QString advice = firstLine(*dataError);
    if (advice.isEmpty())
        return message;
    QStringList lines{advice, message};
    // The path is added only when the message does not already contain it, giving two or three
    // lines.
    if (!dataError->path().isEmpty() && !message.contains(dataError->path()))
        lines << dataError->path();
    return lines.join(QLatin1Char('\n'));
}

bool ErrorAdvice::isFileReplaced(const std::exception& error)
{
    const auto* dataError = dynamic_cast<const DataError*>(&error);
    return dataError && dataError->sqliteCode() == DataError::fileReplaced;
}

void ErrorAdvice::setFileReplacedHandler(std::function<void()> handler)
{
    replacedHandler() = std::move(handler);
}

void ErrorAdvice::fileReplaced()
{
    // Calling an empty std::function would throw, so without a handler nothing happens.
    if (replacedHandler())
        replacedHandler()();
}
