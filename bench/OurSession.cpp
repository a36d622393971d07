#include "OurSession.h"

#include "DataFile.h"
#include "DataKey.h"
#include "Field.h"
#include "Filter.h"

OurSession::OurSession(const QString& path)
    : m_path(path)
{
    const auto view = [this](const char* name, const QString& table, std::vector<FieldDef> fields) {
        return std::make_unique<TableView>(QString::fromLatin1(name), m_connection, table, std::move(fields));
    };
    m_account = view("ADOTable_yhb", DataFile::accountTable, DataFile::accountFields());
    m_settings = view("ADOTable_chshh", DataFile::settingsTable, DataFile::settingsFields());
    m_memos = view("ADOTable_qrn", DataFile::memoTable, DataFile::memoFields());
    m_groups = view("ADOTable_fz", DataFile::groupTable, DataFile::groupFields());
    m_namedGroups = view("ADOTable_zhdfz", DataFile::groupTable, DataFile::groupFields());
    m_namedGroups->setFilter(Filter::nameIsNot(QStringLiteral("全部")));
}

void OurSession::open()
{
    m_connection.open(m_path, QByteArray(kDataFileKey));
    m_account->open();
    m_settings->open();
    m_memos->open();
    m_groups->open();
    m_namedGroups->open();
    m_memos->setSort(m_settings->fieldByName(QStringLiteral("索引")).asString());
    m_memos->setFilter(Filter::group(m_settings->fieldByName(QStringLiteral("分组")).asInteger()));
}
