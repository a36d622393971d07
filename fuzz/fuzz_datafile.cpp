// Any bytes opened as the data file, as the main window opens it (connect with the key, then the
// five views, every value read): the only way to fail is DataError. Anything else escaping, or a
// crash, is a finding.

#include "Connection.h"
#include "DataError.h"
#include "DataFile.h"
#include "DataKey.h"
#include "Field.h"
#include "Filter.h"
#include "FuzzSupport.h"
#include "TableView.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

QString scratchPath()
{
    return QDir::temp().filePath(QStringLiteral("quorrin-fuzz-%1.dat").arg(::getpid()));
}

void openAll(const QString& path)
{
    Connection connection;
    connection.open(path, QByteArray(kDataFileKey));
    TableView account(QStringLiteral("ADOTable_yhb"), connection, DataFile::accountTable, DataFile::accountFields());
    TableView settings(QStringLiteral("ADOTable_chshh"), connection, DataFile::settingsTable,
                       DataFile::settingsFields());
    TableView memos(QStringLiteral("ADOTable_qrn"), connection, DataFile::memoTable, DataFile::memoFields());
    TableView groups(QStringLiteral("ADOTable_fz"), connection, DataFile::groupTable, DataFile::groupFields());
    TableView named(QStringLiteral("ADOTable_zhdfz"), connection, DataFile::groupTable, DataFile::groupFields());
    named.setFilter(Filter::nameIsNot(QStringLiteral("全部")));
    for (TableView* view : {&account, &settings, &memos, &groups, &named}) {
        view->open();
        for (int row = 0; row < view->recordCount(); ++row) {
            view->moveTo(row + 1);
            for (const FieldDef& def : view->fields()) {
                const Field field = view->fieldByName(def.name);
                (void)field.asInteger();
                (void)field.asString();
                (void)field.asBoolean();
                (void)field.asDate();
            }
        }
    }
    memos.setSort(QStringLiteral("日期 DESC"));
    memos.setSort(QStringLiteral("标题 ASC"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = scratchPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            finding("cannot write the scratch file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QFile::remove(path + QStringLiteral("-journal"));
    try {
        openAll(path);
    } catch (const DataError&) {
        // The one way to fail.
    }
    return 0;
}
