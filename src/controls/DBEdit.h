#pragma once

#include <QLineEdit>

class FieldLink;
class TableView;

// A one-line edit bound to a text field of a view's current row.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void bind(TableView* view, const QString& field);
    FieldLink* link() const { return m_link; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    FieldLink* m_link;
};
