#include "DBMemo.h"

#include "FieldLink.h"
#include "TableView.h"
#include "UnbreakableRun.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldLink(
          this, [this] { return toPlainText(); }, [this](const QString& text) { showText(text); }))
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_link->isLoading())
            m_link->userEdited();
    });
    // The document tells of a change before its layout lays the changed lines out again.
    connect(document(), &QTextDocument::contentsChange, this, &DBMemo::checkWrap);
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

void DBMemo::showText(const QString& text)
{
    const QScopedValueRollback showing(m_showing, true);
    const QTextOption::WrapMode wrap =
        UnbreakableRun::isIn(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wrap != wordWrapMode()) {
        // The old text is emptied first, so that only the new one is laid out, and only once.
        clear();
        setWordWrapMode(wrap);
    }
    setPlainText(text);
}

void DBMemo::checkWrap(int position, int, int added)
{
    if (m_showing || wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    // A new long stretch holds the changed text: it lies within longLength characters either side
    // of it, in the changed lines.
    const QTextBlock first = document()->findBlock(position);
    const QTextBlock last = document()->findBlock(position + added);
    const int from = std::max(first.position(), position - int(UnbreakableRun::longLength));
    const int to =
        std::min(last.position() + last.length() - 1, position + added + int(UnbreakableRun::longLength));
    if (to - from < UnbreakableRun::longLength)
        return;
    QTextCursor around(document());
    around.setPosition(from);
    around.setPosition(to, QTextCursor::KeepAnchor);
    // The anywhere wrapping stays until another text is shown.
    if (UnbreakableRun::isIn(around.selectedText()))
        setWordWrapMode(QTextOption::WrapAnywhere);
}
