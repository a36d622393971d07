#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QLineEdit;
class QPushButton;

// The font button's dialog: Qt's font dialog (face, style, size, underline, strike-out) with a
// colour choice below it. It opens on the face actually drawn for the given font, shows a Chinese
// sample, and tells which of font and colour the user changed, so OK alone changes nothing.
class FontColorDialog : public QDialog {
    Q_OBJECT
public:
    FontColorDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QFontDialog* fontDialog() const { return m_fonts; }
    // The line edit that shows the sample text (nullptr should Qt's dialog no longer have one).
    QLineEdit* sampleEdit() const;
    QFont selectedFont() const;
    QColor selectedColor() const { return m_color; }
    void setSelectedColor(const QColor& color);
    bool fontChanged() const;
    bool colorChanged() const { return m_color != m_initialColor; }

    // The font as the dialog can show it: the face the font is drawn with (a substituted name
    // such as "宋体" is not in any list) at its size in points, with its styles.
    static QFont drawnFont(const QFont& font);

private:
    void pickColor();

    QFontDialog* m_fonts = nullptr;
    QPushButton* m_colorButton = nullptr;
    QFont m_initialFont;
    QColor m_initialColor;
    QColor m_color;
};
