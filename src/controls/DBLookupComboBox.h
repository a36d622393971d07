#pragma once

#include <QComboBox>
#include <QPointer>

#include "TableView.h"

// A drop-down list of the rows of a list view (showing one field, keyed by another), bound to a
// field of a data view that holds the key. Picking an item puts the data view into edit, writes
// the item's key into the bound field, makes the picked row the list view's current row, and
// then raises clicked(). When the list view is opened again, its current row returns to the row
// of the bound key.
//
// The selector never starts a row of its own: on a data view without rows a pick does nothing.
// While it has the focus it shows a frame in the highlight colour, whatever the style draws.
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

    // Makes the item at index the bound value as a pick does, without raising clicked(). Returns
    // false (and changes nothing) when the data view has no row to write into. Errors of the views
    // are thrown to the caller.
    bool select(int index);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(int index);
    void returnToKey();
    bool hasRow() const;

    QPointer<TableView> m_dataView;
    QPointer<TableView> m_listView;
    int m_dataField = -1;
    int m_keyField = -1;
    int m_listField = -1;
};
