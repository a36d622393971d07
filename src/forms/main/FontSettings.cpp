#include "FontSettings.h"

#include "Field.h"
#include "Fonts.h"
#include "Schema.h"
#include "TableView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>
#include <climits>
#include <cstdlib>

namespace {

const QString kFixed = QStringLiteral("fpFixed");
const QString kVariable = QStringLiteral("fpVariable");
const QString kDefault = QStringLiteral("fpDefault");

bool isPitch(const QString& text)
{
    return text == kDefault || text == kVariable || text == kFixed;
}

// Windows system colours by their COLOR_ index, as far as a palette has them.
QPalette::ColorRole systemRole(int index)
{
    switch (index) {
    case 4:  // COLOR_MENU
    case 15: // COLOR_BTNFACE
        return QPalette::Button;
    case 5: // COLOR_WINDOW
        return QPalette::Base;
    case 1: // COLOR_BACKGROUND
        return QPalette::Window;
    case 9: // COLOR_CAPTIONTEXT
        return QPalette::WindowText;
    case 13: // COLOR_HIGHLIGHT
        return QPalette::Highlight;
    case 14: // COLOR_HIGHLIGHTTEXT
        return QPalette::HighlightedText;
    case 16: // COLOR_BTNSHADOW
        return QPalette::Dark;
    case 17: // COLOR_GRAYTEXT
        return QPalette::PlaceholderText;
    case 18: // COLOR_BTNTEXT
        return QPalette::ButtonText;
    case 20: // COLOR_BTNHIGHLIGHT
        return QPalette::Light;
    case 23: // COLOR_INFOTEXT
        return QPalette::ToolTipText;
    case 24: // COLOR_INFOBK
        return QPalette::ToolTipBase;
    case 26: // COLOR_HOTLIGHT
        return QPalette::Link;
    default: // COLOR_WINDOWTEXT (8), COLOR_MENUTEXT (7) and the rest
        return QPalette::Text;
    }
}

} // namespace

int FontSettings::mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1; // as Windows answers a division by zero
    const qint64 product = qint64(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const qint64 n = std::llabs(product);
    const qint64 d = std::llabs(qint64(denominator));
    const qint64 q = (2 * n + d) / (2 * d);
    return int(negative ? -q : q);
}

FontSettings FontSettings::read(TableView& settings)
{
    const auto text = [&](const QString& field) {
        return settings.fieldByName(field).asString();
    };
    const auto number = [&](const QString& field) {
        return settings.fieldByName(field).asInteger();
    };
    FontSettings s;
    s.charset = int(number(Schema::fontCharset));
    s.color = number(Schema::fontColor);
    s.height = int(number(Schema::fontHeight));
    s.name = text(Schema::fontName);
    s.size = int(number(Schema::fontSize));
    s.pitch = text(Schema::fontPitch);
    s.bold = text(Schema::fontBold);
    s.italic = text(Schema::fontItalic);
    s.underline = text(Schema::fontUnderline);
    s.strikeOut = text(Schema::fontStrikeOut);
    return s;
}

void FontSettings::write(TableView& settings) const
{
    settings.fieldByName(Schema::fontCharset).setAsInteger(charset);
    settings.fieldByName(Schema::fontColor).setAsInteger(color);
    settings.fieldByName(Schema::fontHeight).setAsInteger(height);
    settings.fieldByName(Schema::fontName).setAsString(name);
    settings.fieldByName(Schema::fontSize).setAsInteger(size);
    settings.fieldByName(Schema::fontPitch).setAsString(pitch);
    settings.fieldByName(Schema::fontBold).setAsString(bold);
    settings.fieldByName(Schema::fontItalic).setAsString(italic);
    settings.fieldByName(Schema::fontUnderline).setAsString(underline);
    settings.fieldByName(Schema::fontStrikeOut).setAsString(strikeOut);
}

QFont FontSettings::font() const
{
    QFont f = Fonts::sans(11);
    int pixels = height;
    if (!name.isEmpty()) {
        f.setFamily(name);
        f.setStyleHint(QFont::AnyStyle);
    }
    // The size is set last: it decides the height whenever it is given.
    if (size != 0)
        pixels = heightForSize(size);
    // A negative height is the character height, which is what a pixel size means; a positive one
    // (the cell height) is taken as the same number of pixels. Zero keeps the design height.
    // Taken wide: the magnitude of the smallest int does not fit in an int.
    if (pixels != 0)
        f.setPixelSize(int(std::min<qint64>(std::llabs(pixels), INT_MAX)));
    if (pitch == kFixed)
        f.setFixedPitch(true);
    else if (pitch == kVariable)
        f.setFixedPitch(false);
    f.setBold(bold == Schema::fontBold);
    f.setItalic(italic == Schema::fontItalic);
    f.setUnderline(underline == Schema::fontUnderline);
    f.setStrikeOut(strikeOut == Schema::fontStrikeOut);
    return f;
}

bool FontSettings::followsPalette() const
{
    return color == kDesignColor || (color < 0 && systemRole(int(color & 0xFF)) == QPalette::Text);
}

QColor FontSettings::textColor(const QPalette& palette) const
{
    if (followsPalette())
        return palette.color(QPalette::Active, QPalette::Text);
    if (color < 0)
        return palette.color(QPalette::Active, systemRole(int(color & 0xFF)));
    // The high byte (Windows' palette flags) names no other colour.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

qint64 FontSettings::colorValue(const QColor& color)
{
    const qint64 value = qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
    return value == kDesignColor ? kPickedBlack : value;
}

void FontSettings::applyTo(QWidget* editor) const
{
    editor->setFont(font());
    applyColorTo(editor);
}

void FontSettings::applyColorTo(QWidget* editor) const
{
    // A palette with no role of its own set takes every colour from the widget's parent and the
    // style, and follows them when the theme changes.
    QPalette own;
    if (!followsPalette())
        own.setColor(QPalette::Text, textColor(QApplication::palette(editor)));
    editor->setPalette(own);
}

FontSettings FontSettings::chosen(const QFont& picked) const
{
    FontSettings s = *this;
    const QFont before = font();
    // The dialog names the face it actually found; a stored name such as "宋体" stands for that
    // face too, so it is kept while the user stays with it.
    const bool sameFace = picked.family() == name || picked.family() == QFontInfo(before).family() ||
                          picked.family() == before.family();
    if (!sameFace) {
        s.name = picked.family();
        s.charset = charsetFor(picked.family());
    }
    int pixels = picked.pixelSize();
    if (pixels <= 0)
        pixels = mulDiv(qRound(picked.pointSizeF() * 100), kPixelsPerInch, 72 * 100);
    s.height = -pixels;
    s.size = sizeForHeight(s.height);
    if (!isPitch(s.pitch))
        s.pitch = kDefault;
    s.bold = picked.bold() ? Schema::fontBold : QString();
    s.italic = picked.italic() ? Schema::fontItalic : QString();
    s.underline = picked.underline() ? Schema::fontUnderline : QString();
    s.strikeOut = picked.strikeOut() ? Schema::fontStrikeOut : QString();
    return s;
}

int FontSettings::charsetFor(const QString& family)
{
    const QList<QFontDatabase::WritingSystem> scripts = QFontDatabase::writingSystems(family);
    // Chinese first: the program speaks Simplified Chinese.
    const std::pair<QFontDatabase::WritingSystem, int> order[] = {
        {QFontDatabase::SimplifiedChinese, kGb2312},
        {QFontDatabase::TraditionalChinese, 136},
        {QFontDatabase::Japanese, 128},
        {QFontDatabase::Korean, 129},
        {QFontDatabase::Latin, 0},
        {QFontDatabase::Cyrillic, 204},
        {QFontDatabase::Greek, 161},
        {QFontDatabase::Vietnamese, 163},
        {QFontDatabase::Hebrew, 177},
        {QFontDatabase::Arabic, 178},
        {QFontDatabase::Thai, 222},
        {QFontDatabase::Symbol, 2},
    };
    for (const auto& [script, charset] : order)
        if (scripts.contains(script))
            return charset;
    return 1; // DEFAULT_CHARSET
}
