/*
 * Describes the tables of a data file and builds new ones. The field lists give the columns and
 * their types to callers, while the SQL text creates the same tables with their starting rows, so
 * the two have to be changed together. A new file is filled under a hidden temporary name and
 * closed, and only then given its real name. A failure on the way removes the temporary file and
 * passes the exception on.
 */
#include "DataFile.h"

#include "ComputerId.h"
#include "DataError.h"
#include "Database.h"
#include "NewFile.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

const QString DataFile::accountTable = Schema::accountTable;
const QString DataFile::settingsTable = Schema::settingsTable;
const QString DataFile::memoTable = Schema::memoTable;
const QString DataFile::groupTable = Schema::groupTable;

QString DataFile::pathFor(const QString& programPath, const QString& ending)
{
    const QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only an ending of exactly three characters is replaced: "quorrin.exe" with "dat" gives
    // "quorrin.dat", but "quorrin.sh" gives "quorrin.sh.dat". A dot at the very start marks a
    // hidden name, not an ending, so ".abc" becomes ".abc.dat".
    if (dot > 0 && name.size() - dot - 1 == 3)
        return programPath.left(programPath.size() - 3) + ending;
    return programPath + QLatin1Char('.') + ending;
}

std::vector<FieldDef> DataFile::accountFields()
{
    return {{Schema::accountUser, FieldType::Text}, {Schema::accountDigest, FieldType::Text}};
}

std::vector<FieldDef> DataFile::settingsFields()
{
    const auto i = FieldType::Integer;
    const auto t = FieldType::Text;
    const auto b = FieldType::Boolean;
    // The order follows the 22 columns of "初始化" in kSchema. The Boolean fields are INTEGER columns
    // there.
    return {{Schema::settingsLeft, i},      {Schema::settingsTop, i},   {Schema::settingsWidth, i},
            {Schema::settingsHeight, i},    {Schema::settingsDay, i},   {Schema::settingsWrap, b},
            {Schema::settingsOnTop, b},     {Schema::fontCharset, i},   {Schema::fontColor, i},
            {Schema::fontHeight, i},        {Schema::fontName, t},      {Schema::fontSize, i},
            {Schema::fontPitch, t},         {Schema::fontBold, t},      {Schema::fontItalic, t},
            {Schema::fontUnderline, t},     {Schema::fontStrikeOut, t}, {Schema::settingsSort, t},
            {Schema::settingsRow, i},       {Schema::settingsGroup, i}, {Schema::settingsSearchField, t},
            {Schema::settingsSearchText, t}};
}

std::vector<FieldDef> DataFile::memoFields()
{
    return {{Schema::memoDate, FieldType::Date},
            {Schema::memoTitle, FieldType::Text, true},
            {Schema::memoContent, FieldType::Text, false, true},
            {Schema::memoGroup, FieldType::Integer},
            {Schema::memoMark, FieldType::Boolean, false, true}};
}

std::vector<FieldDef> DataFile::groupFields()
{
    return {{Schema::groupNumber, FieldType::Integer}, {Schema::groupName, FieldType::Text}};
}

namespace {

// The INSERT statements name no columns, so their values go by position: a column added to or
// moved in a table needs the same change in its row of values. These are plain CREATE TABLE
// statements, which fail on a file that already has the tables.
const char* const kSchema = R"sql(
CREATE TABLE "用户表" ("用户" TEXT, "密码" TEXT);
CREATE TABLE "初始化" ("Left" INTEGER, "Top" INTEGER, "W" INTEGER, "H" INTEGER, "day" INTEGER,
  "自动换行" INTEGER, "最前面" INTEGER, "Charset" INTEGER, "Color" INTEGER, "Height" INTEGER,
  "Name" TEXT, "Size" INTEGER, "Pitch" TEXT, "fsBold" TEXT, "fsItalic" TEXT, "fsUnderline" TEXT,
  "fsStrikeout" TEXT, "索引" TEXT, "指针" INTEGER, "分组" INTEGER, "搜索字段" TEXT, "搜索内容" TEXT);
CREATE TABLE "Quorrin" ("日期" TEXT, "标题" TEXT, "内容" TEXT, "分组" INTEGER, "筛选" INTEGER DEFAULT 0);
CREATE TABLE "分组" ("fz" INTEGER, "分组" TEXT);
-- The editor font is 宋体 at 14 pixels: 10.5 points has no whole size, so Size stays 0 and the
-- height decides.
INSERT INTO "初始化" VALUES (259, 134, 878, 612, 31, 1, 0, 134, 0, -14, '宋体', 0, 'fpDefault',
  '', '', '', '', '', 0, 1, '标题', '');
INSERT INTO "分组" VALUES (0, '全部'), (1, '工作'), (2, '生活');
)sql";

} // namespace

void DataFile::createFresh(const QString& path, const QByteArray& key, const QString& userName,
                           const QString& passwordDigest,
                           const std::function<void(const QString& building)>& made)
{
    // This check gives an early, clear error before any work is done. It cannot rule out a file
    // that appears later; the link() below does that.
    if (QFileInfo::exists(path))
        throw DataError(QStringLiteral("Cannot create %1: the file exists").arg(path), 0, path, EEXIST);
    // Built beside the target under another name and renamed into place when complete, so a
    // failure never leaves a half-made data file behind.
    // Hidden and with this computer's id: a sync engine may copy it elsewhere meanwhile, where it is
    // neither taken for a data file nor for that computer's own.
    const QFileInfo target(path);
    const QString building = target.absoluteDir().filePath(
        QLatin1Char('.') + target.fileName() + QLatin1Char('.') + ComputerId::get() + QStringLiteral(".new"));
    // A file left under this name by an interrupted run would otherwise stand in the way. The new
    // one is asked for with mode 0600, so only its owner may read or write it.
    QFile::remove(building);
    createNewFile(building, 0600);
    try {
        // The callback runs while the file has its temporary name and before the database is
        // opened on it. If it throws, the file is removed and the target name is never made.
        if (made)
            made(building);
        {
            // The inner block ends the statement, the transaction and the connection, in that
            // order, before link() runs, so the file is closed when it appears under its real
            // name. Tables, index and account row are committed together.
            Database db(building, key, Database::Mode::Create);
            Transaction transaction(db);
            db.exec(kSchema);
            addMemoListIndex(db);
            Statement account(db, QStringLiteral("INSERT INTO \"用户表\" VALUES (?, ?)"));
            account.bindText(1, userName);
            account.bindText(2, passwordDigest);
            account.run();
            transaction.commit();
        }
        // link() refuses to replace an existing file, unlike rename().
        if (::link(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0)
            throw DataError::fromErrno(QStringLiteral("Cannot create"), path, errno);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // After link() both names lead to the same file, so removing this one leaves the data file in
    // place.
    QFile::remove(building);
}

void DataFile::addMemoListIndex(Database& db)
{
    // IF NOT EXISTS lets this run on a file that has the index already. A query that needs only
    // these three columns can be answered from the index, without reading the memos' content.
    db.exec(R"sql(CREATE INDEX IF NOT EXISTS "Quorrin_列表" ON "Quorrin" ("日期", "标题", "分组"))sql");
}
