#pragma once

#include <QLineEdit>

// A password entry: shows "*" for every character and offers no copying of its text. With a
// byte limit it refuses input whose GB18030 bytes would pass the limit.
class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);
    ~PasswordEdit() override;

    // 0 (the default) takes any length.
    void setMaxBytes(int maxBytes);
    int maxBytes() const { return m_maxBytes; }
    // Empties the entry, overwriting the characters of the text it held where Qt lets us reach
    // them, so a typed password does not linger in freed memory.
    void wipe();

private:
    int m_maxBytes = 0;
};
