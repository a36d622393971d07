#pragma once

#include <QComboBox>

class TableView;

// A drop-down list of the rows of a list view (showing one field, keyed by another), bound to a
// field of a data view that holds the key. Picking an item puts the data view into edit, writes
// the item's key into the bound field, makes the picked row the list view's current row, and
// then raises clicked().
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    void bind(TableView* dataView, const QString& dataField, TableView* listView, const QString& keyField,
              const QString& listField);

    TableView* dataView() const { return m_dataView; }
    TableView* listView() const { return m_listView; }
    // Rebuilds the list from the list view and shows the bound key's name.
    void reload();
    // Shows the name of the row whose key the bound field holds (empty when none holds it).
    void showBoundKey();

signals:
    void clicked();

private:
    void pick(int index);

    TableView* m_dataView = nullptr;
    TableView* m_listView = nullptr;
    int m_dataField = -1;
    int m_keyField = -1;
    int m_listField = -1;
};
