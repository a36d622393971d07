#pragma once

#include <QLineEdit>

// A password entry: shows "*" for every character and offers no copying of its text. With a
// byte limit it refuses input whose GB18030 bytes would pass the limit.
class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);
    ~PasswordEdit() override;

    // Empties the entry and overwrites the characters it held, as far as Qt lets them be reached:
    // the entry lets go of its text first, so the copy overwritten here is the last one.
    void wipe();

    // 0 (the default) takes any length.
    void setMaxBytes(int maxBytes);
    int maxBytes() const { return m_maxBytes; }

private:
    int m_maxBytes = 0;
};
