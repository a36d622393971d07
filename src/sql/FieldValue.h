#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <variant>

// One stored value as it came from the file: nothing, an integer, a real, or text kept as UTF-8
// bytes. Text is converted to QString only when somebody reads it, so a view of many rows costs
// little more than its bytes.
class FieldValue {
public:
    FieldValue() = default;
    static FieldValue fromInt(qint64 value);
    static FieldValue fromDouble(double value);
    static FieldValue fromUtf8(QByteArray utf8);
    static FieldValue fromString(const QString& text) { return fromUtf8(text.toUtf8()); }
    static FieldValue fromBool(bool value) { return fromInt(value ? 1 : 0); }
    // Dates are stored as ISO text "YYYY-MM-DD"; an invalid date stores nothing.
    static FieldValue fromDate(const QDate& date);

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isInt() const { return std::holds_alternative<qint64>(m_value); }
    bool isDouble() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QByteArray>(m_value); }

    // Typed reads never fail: a missing or unreadable value reads as 0, "", false or a null date.
    qint64 toInt() const;
    double toDouble() const;
    QString toString() const;
    bool toBool() const;
    QDate toDate() const;
    // The raw bytes of a text value (empty for other kinds).
    const QByteArray& utf8() const;

    bool operator==(const FieldValue& other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, qint64, double, QByteArray> m_value;
};
