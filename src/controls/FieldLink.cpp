/*
 * Moves text between a control and one field of a view, using the getter and setter the control
 * supplies. Signals of the view call load() to fill the control, and updateRecord calls flush() to
 * store its text. Three flags keep the directions apart: m_dirty marks typed text not yet stored,
 * m_loading text being set by the link, and m_flushing the link's own write. The control has to
 * report typing through userEdited(), or flush() finds nothing to write.
 */
#include "FieldLink.h"

#include "Guarded.h"
#include "TableView.h"

#include <QScopedValueRollback>

FieldLink::FieldLink(QObject* owner, Getter controlText, Setter setControlText)
    : QObject(owner)
    , m_get(std::move(controlText))
    , m_set(std::move(setControlText))
{
}

void FieldLink::bind(TableView* view, const QString& field)
{
    // Without this, a link bound again would still react to its former view.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    m_field = view->fieldIndex(field);
    m_dirty = false;
    connect(view, &TableView::resetDone, this, &FieldLink::load);
    connect(view, &TableView::currentChanged, this, &FieldLink::load);
    connect(view, &TableView::stateChanged, this, [this] {
        // A cancelled edit shows the stored value again.
        if (m_view->state() == TableView::State::Browse && m_dirty)
            load();
    });
    connect(view, &TableView::fieldChanged, this, [this](int field) {
        // A change from elsewhere wins over typed text. m_dirty is cleared first because load()
        // returns early for a dirty field in a row being edited.
        if (field == m_field && !m_flushing) {
            m_dirty = false;
            load();
        }
    });
    connect(view, &TableView::updateRecord, this, &FieldLink::flush);
    load();
}

bool FieldLink::canEdit() const
{
    return m_view && m_view->isOpen() && m_field >= 0 && (m_view->currentRow() >= 0 || m_view->isEditing());
}

bool FieldLink::userEdited()
{
    if (m_loading || !m_view)
        return true;
    const bool ok = runGuarded([this] {
        if (!canEdit())
            return;
        // If edit() throws, m_dirty is not set, and the load() below can put the stored value
        // back.
        m_view->edit();
        m_dirty = true;
    });
    if (!ok)
        load();
    return ok;
}

void FieldLink::load()
{
    // Text the user typed into a row still being edited is newer than the stored value.
    if (!m_view || m_flushing || (m_dirty && m_view->isEditing()))
        return;
    {
        const QScopedValueRollback loading(m_loading, true);
        m_dirty = false;
        const QString text =
            (m_view->isOpen() && m_field >= 0) ? m_view->value(m_field).toString() : QString();
        // Setting equal text again would reset the cursor in a control such as QPlainTextEdit.
        if (text != m_get())
            m_set(text);
    }
    emit loaded();
}

void FieldLink::flush()
{
    if (!m_dirty || !m_view || !m_view->isEditing())
        return;
    const QScopedValueRollback flushing(m_flushing, true);
    // The text stays unsaved if the view refuses it.
    QScopedValueRollback dirty(m_dirty, false);
    m_view->setValue(m_field, FieldValue::fromString(m_get()));
    // Reached only if setValue() did not throw; without the commit, the rollback would mark the
    // text as unsaved again.
    dirty.commit();
}
