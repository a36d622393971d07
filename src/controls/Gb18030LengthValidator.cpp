/*
 * Measures a text by encoding it to GB18030 and counting the bytes, and rejects input above the
 * limit: "A中" counts 1 + 2 = 3.
 */
#include "Gb18030LengthValidator.h"

#include <QStringEncoder>

Gb18030LengthValidator::Gb18030LengthValidator(int maxBytes, QObject* parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State Gb18030LengthValidator::validate(QString& input, int&) const
{
    return byteLength(input) <= m_maxBytes ? Acceptable : Invalid;
}

qsizetype Gb18030LengthValidator::byteLength(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return QByteArray(encoder.encode(text)).size();
}
