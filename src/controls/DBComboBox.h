#pragma once

#include <QComboBox>

class FieldLink;
class TableView;

// A drop-down list of fixed texts bound to a text field: picking an item writes its text into the
// current row; a stored text that is not among the items shows the fallback item.
class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void bind(TableView* view, const QString& field);
    void setFallbackIndex(int index) { m_fallback = index; }

private:
    FieldLink* m_link;
    QString m_shown;
    int m_fallback = -1;
};
