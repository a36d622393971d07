/*
 * Keeps the bound field's text in m_shown, apart from the item on display, so a stored text
 * missing from the list shows as the fallback item yet is handed back to the link unchanged.
 */
#include "DBComboBox.h"

#include "FieldLink.h"
#include "Guarded.h"
#include "TableView.h"

DBComboBox::DBComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_link(new FieldLink(
          this, [this] { return m_shown; },
          [this](const QString& text) {
              m_shown = text;
              const int index = findText(text);
              setCurrentIndex(index >= 0 ? index : m_fallback);
          }))
{
    setEditable(false);
    setMaxVisibleItems(32);
    // activated is raised by the user's picks alone, so the setCurrentIndex() above does not write
    // back.
    connect(this, &QComboBox::activated, this, [this](int index) {
        // When the edit is refused, reloading the field takes the pick off the display again.
        if (!m_link->canEdit() || !m_link->userEdited()) {
            m_link->load();
            return;
        }
        m_shown = itemText(index);
        // The pick takes effect at once, like typing into an edit.
        runGuarded([this] { m_link->flush(); });
    });
}

void DBComboBox::bind(TableView* view, const QString& field)
{
    m_link->bind(view, field);
}
