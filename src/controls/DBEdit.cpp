#include "DBEdit.h"

#include "FieldLink.h"

#include <QMouseEvent>
#include <limits>

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_link(new FieldLink(
          this, [this] { return text(); }, [this](const QString& t) { setText(t); }))
{
    // The field's whole text is shown and searched with, however long: a line edit's default
    // limit of 32767 characters would cut a longer stored text.
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->userEdited(); });
}

void DBEdit::bind(TableView* view, const QString& field)
{
    m_link->bind(view, field);
}

void DBEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
