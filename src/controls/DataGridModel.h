#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <vector>

#include "TableView.h"

// Presents a table view to a QTableView: one model row per shown row, values read on demand, so a
// view of any size costs no widget or copy per row.
class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width;
    };

    DataGridModel(TableView* view, std::vector<Column> columns, QObject* parent = nullptr);

    TableView* view() const { return m_view; }
    const Column& column(int index) const { return m_columns[size_t(index)]; }
    void setColumnTitle(int index, const QString& title);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Rows whose rowid is in rowids show prefix before the text of field's column, and tip as that
    // cell's tooltip; what the cell edits stays the text alone. A later call replaces the mark.
    struct RowMark {
        QString field;
        QString prefix;
        QString tip;
        QSet<qint64> rowids;
    };
    void setRowMark(RowMark mark);
    const RowMark& rowMark() const { return m_mark; }
    // Takes rowid's row out of the mark.
    void unmarkRow(qint64 rowid);

    // How a date shows in the grid (the system's short date format).
    static QString dateText(const QDate& date);
    // What a row dated today changes in the grid's font: it is bold.
    static QFont todayFont();

private:
    void writeCell(const QModelIndex& index, const QString& text);
    QVariant dateLook(int row, int role) const;
    bool marked(const QModelIndex& index) const;

    QPointer<TableView> m_view;
    std::vector<Column> m_columns;
    std::vector<int> m_fieldIndex;
    int m_dateField = -1; // the view's first date field, which decides a row's look
    int m_indicatorRow = -1;
    RowMark m_mark;
    int m_markColumn = -1;
};
