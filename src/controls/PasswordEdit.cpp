/*
 * Sets up the masked entry, swaps its byte-limit validator on demand, and overwrites the held text
 * when asked and again on destruction.
 */
#include "PasswordEdit.h"

#include "Gb18030LengthValidator.h"

#include <algorithm>

PasswordEdit::PasswordEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // "*" for every character, whatever mask the style would choose.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void PasswordEdit::setMaxBytes(int maxBytes)
{
    m_maxBytes = maxBytes;
    // The old validator is a child of this widget, so without the delete each change of limit
    // would leave one behind.
    delete validator();
    setValidator(maxBytes > 0 ? new Gb18030LengthValidator(maxBytes, this) : nullptr);
}

PasswordEdit::~PasswordEdit()
{
    wipe();
}

void PasswordEdit::wipe()
{
    QString held = text();
    clear();
    std::fill(held.begin(), held.end(), QChar());
}
