/*
 * Registers substitutes for two face names and builds pixel-sized fonts that ask for those names.
 */
#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

void Fonts::install()
{
    // Order is preference: these three come first, and the machine's other Simplified Chinese
    // families follow, each skipped if already listed.
    QStringList song = {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                        QStringLiteral("Noto Sans CJK SC")};
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (!song.contains(family))
            song << family;
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")});
}

QFont Fonts::song(int pixelSize)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixelSize);
    return font;
}

QFont Fonts::sans(int pixelSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // The hint guides Qt's font matching when the named family is not available.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}
