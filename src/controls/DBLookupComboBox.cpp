#include "DBLookupComboBox.h"

#include "Guarded.h"
#include "TableView.h"

#include <QPainter>

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(32);
    // activated comes from a user's choice and not from setCurrentIndex(), so showing a key never
    // writes it back.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::pick);
}

void DBLookupComboBox::bind(TableView* dataView, const QString& dataField, TableView* listView,
                            const QString& keyField, const QString& listField)
{
    m_dataView = dataView;
    m_listView = listView;
    m_dataField = dataView->fieldIndex(dataField);
    m_keyField = listView->fieldIndex(keyField);
    m_listField = listView->fieldIndex(listField);
    connect(listView, &TableView::resetDone, this, &DBLookupComboBox::reload);
    connect(listView, &TableView::rowInserted, this, &DBLookupComboBox::reload);
    connect(listView, &TableView::rowRemoved, this, &DBLookupComboBox::reload);
    connect(listView, &TableView::afterPost, this, &DBLookupComboBox::reload);
    connect(listView, &TableView::opened, this, &DBLookupComboBox::returnToKey);
    connect(dataView, &TableView::resetDone, this, &DBLookupComboBox::showBoundKey);
    connect(dataView, &TableView::currentChanged, this, &DBLookupComboBox::showBoundKey);
    connect(dataView, &TableView::stateChanged, this, &DBLookupComboBox::showBoundKey);
    connect(dataView, &TableView::fieldChanged, this, [this](int field) {
        if (field == m_dataField)
            showBoundKey();
    });
    reload();
}

void DBLookupComboBox::reload()
{
    // Keeps clear() and addItem() from announcing passing index changes while the list is rebuilt.
    const QSignalBlocker blocker(this);
    clear();
    if (m_listView && m_listView->isOpen() && m_keyField >= 0 && m_listField >= 0) {
        for (int row = 0; row < m_listView->recordCount(); ++row)
            addItem(m_listView->valueAt(row, m_listField).toString(),
                    m_listView->valueAt(row, m_keyField).toInt());
    }
    showBoundKey();
}

bool DBLookupComboBox::hasRow() const
{
    return m_dataView && m_dataView->isOpen() && m_dataField >= 0 &&
           (m_dataView->currentRow() >= 0 || m_dataView->isEditing());
}

void DBLookupComboBox::showBoundKey()
{
    const QSignalBlocker blocker(this);
    if (!hasRow()) {
        setCurrentIndex(-1);
        return;
    }
    const FieldValue& key = m_dataView->value(m_dataField);
    // Items and lookup both use toInt(), so findData() compares like with like. With item keys 3,
    // 7 and 9, a bound 7 selects index 1, while a bound 5 or a null selects nothing.
    setCurrentIndex(key.isNull() ? -1 : findData(key.toInt()));
}

void DBLookupComboBox::returnToKey()
{
    // reload() has already shown the bound key; its item index is its row in the list view.
    const int index = currentIndex();
    if (index >= 0 && m_listView->isOpen())
        runGuarded([&] { m_listView->moveTo(index + 1); });
}

bool DBLookupComboBox::select(int index)
{
    if (index < 0 || index >= count() || !hasRow())
        return false;
    // The bound field is written before the list view moves, so if the data view throws, the list
    // view stays on its row.
    m_dataView->edit();
    m_dataView->setValue(m_dataField, FieldValue::fromInt(itemData(index).toLongLong()));
    m_listView->moveTo(index + 1);
    return true;
}

void DBLookupComboBox::pick(int index)
{
    runGuarded([&] {
        if (select(index))
            emit clicked();
    });
    // A refused or failed pick leaves the bound value's name shown.
    showBoundKey();
}

void DBLookupComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    // Fusion marks the focus on a closed drop-down list only after Tab, with a faint outline, and
    // not after a shortcut or a click: the frame shows where the keys go in every style.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
