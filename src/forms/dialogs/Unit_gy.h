#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;

// The About box: program name and version, and the links to the project's home page and e-mail.
// Shown modally from the main window's "关于"; frees itself when it closes.
class TForm_gy : public QDialog {
    Q_OBJECT
public:
    explicit TForm_gy(QWidget* parent = nullptr);
    ~TForm_gy() override;

    QLabel* Label_tools = nullptr;
    QLabel* Label_zhy = nullptr;
    QLabel* Label_email = nullptr;
    QLabel* Label_tel = nullptr;
    QLabel* Image = nullptr;

    // What the two links open.
    static QUrl homePageUrl();
    static QUrl mailUrl();

    void FormClick();
    void Label_zhyClick();
    void Label_emailClick();
    void Label_zhyMouseMove();
    void Label_zhyMouseLeave();
    void Label_emailMouseMove();
    void Label_emailMouseLeave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* label(const char* name, const QString& text, int left, int top, int width);
    static void setHovered(QLabel* label, bool hovered);
};

// The About box while it is open.
extern TForm_gy* Form_gy;
