/*
 * Shows the About box, where a left click either opens a link, on two of the labels, or closes the
 * box. The labels and the icon send their mouse events through eventFilter, while clicks on the
 * bare dialog arrive in mousePressEvent and mouseReleaseEvent; both routes act on release and
 * close through FormClick. label() prepares each text label for this with mouse tracking, the
 * plain look and the filter. The links are handed to the desktop through QDesktopServices.
 */
#include "Unit_gy.h"

#include "Accessible.h"
#include "ContactInfo.h"
#include "Fonts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QUrlQuery>

TForm_gy* Form_gy = nullptr;

TForm_gy::TForm_gy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The newest box takes the global; the destructor clears it only if no later one has done the
    // same.
    Form_gy = this;
    setObjectName(QStringLiteral("Form_gy"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于 Quorrin"));
    setFixedSize(248, 109);

    Label_tools = label("Label_tools", QStringLiteral("Quorrin 1.0"), 12, 16, 69);
    Label_zhy = label("Label_zhy", QStringLiteral("主页：") + ContactInfo::homeHost(), 12, 39, 132);
    Label_zhy->setCursor(Qt::PointingHandCursor);
    Label_zhy->setToolTip(QStringLiteral("访问主页"));
    Label_email = label("Label_email", QStringLiteral("电邮：") + ContactInfo::email(), 12, 62, 131);
    Label_email->setCursor(Qt::PointingHandCursor);
    Label_email->setToolTip(QStringLiteral("给作者发邮件"));
    Label_tel = label("Label_tel", QStringLiteral("手机：") + ContactInfo::telephone(), 12, 85, 251);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(188, 15, 32, 32);
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    Image->setPixmap(icon.pixmap(32, 32));
    // The icon is made without label(), so it needs the filter installed here; a click on it
    // closes the box.
    Image->installEventFilter(this);
    describe(Label_zhy, Label_zhy->text(), QStringLiteral("点击访问主页"));
    describe(Label_email, Label_email->text(), QStringLiteral("点击给作者发邮件"));
    describe(Image, QStringLiteral("Quorrin 图标"), QStringLiteral("程序图标"));
}

TForm_gy::~TForm_gy()
{
    if (Form_gy == this)
        Form_gy = nullptr;
}

QLabel* TForm_gy::label(const char* name, const QString& text, int left, int top, int width)
{
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    l->setFont(Fonts::song(12));
    // The design width, or the text's when the contact details are longer than it.
    l->setGeometry(left, top, std::max(width, l->sizeHint().width()), std::max(12, l->sizeHint().height()));
    // Without tracking, Qt sends move events only while a button is held, and the hover look would
    // not appear.
    l->setMouseTracking(true);
    // Starts with black text and no underline, the same look that leaving the label restores.
    setHovered(l, false);
    l->installEventFilter(this);
    return l;
}

void TForm_gy::setHovered(QLabel* label, bool hovered)
{
    // Changes copies of the label's palette and font, so their other settings, such as the size,
    // stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hovered ? QColor(Qt::blue) : QColor(Qt::black));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(hovered);
    label->setFont(font);
}

QUrl TForm_gy::homePageUrl()
{
    return QUrl(ContactInfo::homePage());
}

QUrl TForm_gy::mailUrl()
{
    // Built piece by piece: mailto as the scheme, the address as the path and the subject as the
    // query, which leaves the encoding of the Chinese text to QUrl.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(ContactInfo::email());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("网友来信"));
    url.setQuery(query);
    return url;
}

void TForm_gy::FormClick()
{
    close();
}

void TForm_gy::Label_zhyClick()
{
    QDesktopServices::openUrl(homePageUrl());
}

void TForm_gy::Label_emailClick()
{
    QDesktopServices::openUrl(mailUrl());
}

void TForm_gy::Label_zhyMouseMove()
{
    setHovered(Label_zhy, true);
}

void TForm_gy::Label_zhyMouseLeave()
{
    setHovered(Label_zhy, false);
}

void TForm_gy::Label_emailMouseMove()
{
    setHovered(Label_email, true);
}

void TForm_gy::Label_emailMouseLeave()
{
    setHovered(Label_email, false);
}

bool TForm_gy::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched == Label_zhy)
            Label_zhyMouseMove();
        else if (watched == Label_email)
            Label_emailMouseMove();
        break;
    case QEvent::Leave:
        if (watched == Label_zhy)
            Label_zhyMouseLeave();
        else if (watched == Label_email)
            Label_emailMouseLeave();
        break;
    case QEvent::MouseButtonPress:
        // A left press is consumed here and does nothing yet; one of another button goes on to the
        // label.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        // The position is in the control's own coordinates: for the 32 by 32 icon, a release at
        // (40, 10) is outside and does nothing, while one at (10, 10) closes the box.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // A click is a press and a release on the same control.
        if (mouse->button() != Qt::LeftButton || !widget ||
            !widget->rect().contains(mouse->position().toPoint()))
            return true;
        if (watched == Label_zhy)
            Label_zhyClick();
        else if (watched == Label_email)
            Label_emailClick();
        else
            FormClick();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_gy::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TForm_gy::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the dialog before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        FormClick();
}
