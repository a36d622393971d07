#pragma once

#include <QValidator>

// Accepts a text while its GB18030 encoding (the same bytes as GBK for every GBK character: a
// Chinese character counts two) has at most a given number of bytes. An edit with this validator
// refuses any input that would pass the limit.
class Gb18030LengthValidator : public QValidator {
    Q_OBJECT
public:
    Gb18030LengthValidator(int maxBytes, QObject* parent = nullptr);

    int maxBytes() const { return m_maxBytes; }
    State validate(QString& input, int& pos) const override;

    static qsizetype byteLength(const QString& text);

private:
    int m_maxBytes;
};
