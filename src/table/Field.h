#pragma once

#include <QDate>
#include <QString>

class TableView;
class FieldValue;

// A typed handle on one field of a view's current row, as fieldByName() returns it.
class Field {
public:
    Field(TableView& view, int index)
        : m_view(&view)
        , m_index(index)
    {
    }

    int index() const { return m_index; }
    QString name() const;
    FieldValue value() const;
    bool isNull() const;

    qint64 asInteger() const;
    QString asString() const;
    bool asBoolean() const;
    QDate asDate() const;

    void setAsInteger(qint64 value);
    void setAsString(const QString& value);
    void setAsBoolean(bool value);
    void setAsDate(const QDate& value);
    void setValue(const FieldValue& value);

private:
    TableView* m_view;
    int m_index;
};
