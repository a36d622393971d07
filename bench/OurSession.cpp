/*
 * Opens the memo session, then applies the sort and group stored in its settings row, which can be
 * read only after the session's own open().
 */
#include "OurSession.h"

#include "Field.h"
#include "Filter.h"
#include "Schema.h"

OurSession::OurSession(const QString& path)
    : m_session(path)
{
}

void OurSession::open()
{
    m_session.open();
    TableView& memos = m_session.memos();
    TableView& settings = m_session.settings();
    memos.setSort(settings.fieldByName(Schema::settingsSort).asString());
    memos.setFilter(Filter::group(settings.fieldByName(Schema::settingsGroup).asInteger()));
}
