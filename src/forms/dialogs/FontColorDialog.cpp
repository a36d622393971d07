#include "FontColorDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What makes two of the dialog's fonts the same choice.
bool sameChoice(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && qRound(a.pointSizeF() * 100) == qRound(b.pointSizeF() * 100) &&
           a.bold() == b.bold() && a.italic() == b.italic() && a.underline() == b.underline() &&
           a.strikeOut() == b.strikeOut();
}

} // namespace

FontColorDialog::FontColorDialog(const QFont& font, const QColor& color, QWidget* parent)
    : QDialog(parent)
    , m_initialColor(color)
    , m_color(color)
{
    setObjectName(QStringLiteral("FontDialog_zt"));
    setWindowTitle(QStringLiteral("字体"));
    // Qt's own dialog, embedded: it offers underline and strike-out, which platform dialogs may not.
    m_fonts = new QFontDialog(this);
    m_fonts->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setSizeGripEnabled(false);
    // Enter and Esc reach the embedded dialog first: they answer for the whole dialog.
    connect(m_fonts, &QDialog::accepted, this, &QDialog::accept);
    connect(m_fonts, &QDialog::rejected, this, &QDialog::reject);
    m_fonts->setCurrentFont(drawnFont(font));
    // The choice as the dialog itself reports it, so OK without a change is recognised exactly.
    m_initialFont = m_fonts->currentFont();
    // The sample is the line edit in the dialog's sample box; Latin letters alone say nothing
    // about how a Chinese memo will look.
    if (QLineEdit* sample = sampleEdit())
        sample->setText(QStringLiteral("备忘录 中文示例 AaBbYyZz 123"));

    auto* colorLabel = new QLabel(QStringLiteral("颜色："), this);
    m_colorButton = new QPushButton(QStringLiteral("选择颜色…"), this);
    m_colorButton->setObjectName(QStringLiteral("Button_color"));
    m_colorButton->setAccessibleName(QStringLiteral("文字颜色"));
    m_colorButton->setAccessibleDescription(QStringLiteral("选择内容编辑框的文字颜色"));
    colorLabel->setBuddy(m_colorButton);
    connect(m_colorButton, &QPushButton::clicked, this, &FontColorDialog::pickColor);
    setSelectedColor(color);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(m_colorButton);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

QLineEdit* FontColorDialog::sampleEdit() const
{
    // The only group box holding a line edit: the effects box holds check boxes.
    for (const QGroupBox* box : m_fonts->findChildren<QGroupBox*>())
        if (auto* edit = box->findChild<QLineEdit*>())
            return edit;
    return nullptr;
}

QFont FontColorDialog::drawnFont(const QFont& font)
{
    const QFontInfo drawn(font);
    QFont shown(drawn.family());
    // The style by its own name: a face's plain style may be called "Book" or "Regular".
    shown.setStyleName(drawn.styleName());
    shown.setPointSizeF(drawn.pointSizeF());
    shown.setBold(font.bold());
    shown.setItalic(font.italic());
    shown.setUnderline(font.underline());
    shown.setStrikeOut(font.strikeOut());
    return shown;
}

QFont FontColorDialog::selectedFont() const
{
    return m_fonts->currentFont();
}

bool FontColorDialog::fontChanged() const
{
    return !sameChoice(m_fonts->currentFont(), m_initialFont);
}

void FontColorDialog::setSelectedColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(32, 14);
    swatch.fill(color);
    m_colorButton->setIcon(swatch);
    m_colorButton->setIconSize(swatch.size());
}

void FontColorDialog::pickColor()
{
    const QColor picked = QColorDialog::getColor(m_color, this, QStringLiteral("颜色"));
    if (picked.isValid())
        setSelectedColor(picked);
}
