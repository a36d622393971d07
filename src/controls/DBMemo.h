#pragma once

#include <QPlainTextEdit>

class FieldLink;
class TableView;

// A multi-line editor bound to a text field of a view's current row. It wraps lines at word
// boundaries, or anywhere while its text holds a long stretch that may not be broken (see
// UnbreakableRun): such a stretch would take the word wrapping seconds to hours per keystroke.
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
    void showText(const QString& text);
    void checkWrap(int position, int removed, int added);

    FieldLink* m_link;
    bool m_showing = false;
};
