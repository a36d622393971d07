#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;
class QWidget;
class TableView;

// The content editor's font as the settings row keeps it, in Windows terms at 96 pixels per inch:
// Height in pixels (negative for the character height), Size in points, Color as 0x00BBGGRR or a
// negative system colour, Charset as a Windows character-set number, Pitch and the styles as text.
class FontSettings {
public:
    static constexpr int kPixelsPerInch = 96;
    // Windows' window text colour: the system colour flag with COLOR_WINDOWTEXT (8).
    static constexpr qint64 kWindowTextColor = -16777208;
    // The design's colour of the editor font, black, as a new data file holds it.
    static constexpr qint64 kDesignColor = 0;
    // Black that the user picked: Windows' palette-relative black (PALETTERGB(0, 0, 0)), drawn as
    // black everywhere, and kept apart from the design's black, which follows the theme.
    static constexpr qint64 kPickedBlack = 0x02000000;
    // Windows' character set GB2312.
    static constexpr int kGb2312 = 134;

    // The fields, as stored. Defaults are the font dialog's design font: 11-pixel "MS Sans Serif".
    int charset = 1; // DEFAULT_CHARSET
    qint64 color = kWindowTextColor;
    int height = -11;
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8;
    QString pitch = QStringLiteral("fpDefault");
    QString bold;      // "fsBold" when on
    QString italic;    // "fsItalic" when on
    QString underline; // "fsUnderline" when on
    QString strikeOut; // "fsStrikeout" when on

    static FontSettings read(TableView& settings);
    // Writes the font fields into the settings row, which must be in edit.
    void write(TableView& settings) const;

    // The font the fields describe. It starts from the design font and takes the height, the face
    // and then the size, which is set last and so wins over the height; the pitch when it is one
    // of the three texts; each style whose field holds its own name.
    QFont font() const;
    // The colour is the palette's text colour: the design's black, which the user never chose and
    // which would be unreadable on a dark theme, and Windows' window text colour.
    bool followsPalette() const;
    // The text colour; system colours are taken from the palette.
    QColor textColor(const QPalette& palette) const;
    // The stored value (0x00BBGGRR) of a colour the user picked; black is kPickedBlack.
    static qint64 colorValue(const QColor& color);
    // Gives editor the font and the text colour.
    void applyTo(QWidget* editor) const;
    // Gives editor the text colour: its palette's own, which follows the theme, or the stored one.
    void applyColorTo(QWidget* editor) const;

    // The fields after the font dialog returned picked, these being the fields before: face,
    // height (and so size) and styles from picked; the character set follows the face only when
    // the face changed; colour and pitch are kept (the colour is chosen apart from the font).
    FontSettings chosen(const QFont& picked) const;

    // Windows' MulDiv: number × numerator ÷ denominator, rounded half away from zero.
    static int mulDiv(int number, int numerator, int denominator);
    // Points for a pixel height and pixel height for points, at 96 pixels per inch.
    static int sizeForHeight(int height) { return -mulDiv(height, 72, kPixelsPerInch); }
    static int heightForSize(int size) { return -mulDiv(size, kPixelsPerInch, 72); }
    // The Windows character set a face is matched with first, from the scripts it covers.
    static int charsetFor(const QString& family);
};
