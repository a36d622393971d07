#pragma once

#include <QPlainTextEdit>

class FieldLink;
class TableView;

// A multi-line editor bound to a text field of a view's current row.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void bind(TableView* view, const QString& field);
    FieldLink* link() const { return m_link; }

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void updateReadOnly();

    FieldLink* m_link;
};
