#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "TableView.h"

// Ties a text control to one field of a table view: it reloads the control when the view moves or
// the field changes, puts the view into edit on the user's first keystroke, and writes the
// control's text into the pending row when the view asks for it before a post.
class FieldLink : public QObject {
    Q_OBJECT
public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString&)>;

    FieldLink(QObject* owner, Getter controlText, Setter setControlText);

    void bind(TableView* view, const QString& field);
    TableView* view() const { return m_view; }
    int fieldIndex() const { return m_field; }
    // True when there is a row whose field the control may change.
    bool canEdit() const;

    // The control calls this when the user changed its text. Returns false if the view could not
    // go into edit (the control then shows the stored value again).
    bool userEdited();
    // Shows the field's current value in the control.
    void load();
    // Writes the control's text into the pending row if the user changed it.
    void flush();
    bool isLoading() const { return m_loading; }

signals:
    void loaded();

private:
    Getter m_get;
    Setter m_set;
    QPointer<TableView> m_view;
    int m_field = -1;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_flushing = false;
};
