/*
 * Hands the text of a plain-text editor to a FieldLink, which loads and stores it, and keeps the
 * editor read-only while the link has no row to edit.
 */
#include "DBMemo.h"

#include "FieldLink.h"
#include "TableView.h"

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldLink(
          this, [this] { return toPlainText(); }, [this](const QString& text) { setPlainText(text); }))
{
    // setPlainText() raises textChanged too; the isLoading() test keeps text set by the link from
    // counting as typing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_link->isLoading())
            m_link->userEdited();
    });
    connect(m_link, &FieldLink::loaded, this, &DBMemo::updateReadOnly);
}

void DBMemo::bind(TableView* view, const QString& field)
{
    m_link->bind(view, field);
    connect(view, &TableView::stateChanged, this, &DBMemo::updateReadOnly);
    updateReadOnly();
}

void DBMemo::updateReadOnly()
{
    // With no row to hold it, typed text would have nowhere to go.
    setReadOnly(!m_link->canEdit());
}

void DBMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
