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
    delete validator();
    setValidator(maxBytes > 0 ? new Gb18030LengthValidator(maxBytes, this) : nullptr);
}

PasswordEdit::~PasswordEdit()
{
    wipe();
}

void PasswordEdit::wipe()
{
    // text() shares the entry's own buffer: writing through it overwrites the characters the entry
    // holds. That is done only when nothing but the entry and this copy hold the buffer, so no
    // other string (one the text was set from, say) changes under its owner. Qt's undo history may
    // keep copies out of reach; clearing starts it afresh.
    QString held = text();
    const auto* data = held.data_ptr().d_ptr();
    if (data && held.data_ptr().isMutable() && data->ref_.loadRelaxed() <= 2) {
        volatile char16_t* chars = reinterpret_cast<char16_t*>(const_cast<QChar*>(held.constData()));
        for (qsizetype i = 0; i < held.size(); ++i)
            chars[i] = u'\0';
    }
    held.clear();
    clear();
}
