/*
 * Shows the status bar's log file line and opens the file it names. The constructor makes the box
 * read-only, keeps the tooltip equal to the full text and sets black text. When the text is wider
 * than the box and the box lacks focus, ShownText shortens it and paintEvent draws that shorter
 * form itself; otherwise QLineEdit paints as usual. A double click passes the path taken from the
 * text to the opener, or to the desktop when no opener is set.
 */
#include "ui/controls/CLogFileEdit.h"

#include <QDesktopServices>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>

namespace ulv {

CLogFileEdit::CLogFileEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("1001"));
    setReadOnly(true);
    SetTextColor(0);
    // The tooltip follows every text change, so the full path stays readable while the box shows
    // it shortened.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect CLogFileEdit::TextArea() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // The line edit keeps two pixels on either side of its text.
    constexpr int kSideRoom = 2;
    // This is the same rectangle QLineEdit draws its text in, so shortened text painted here sits
    // exactly where the full text would.
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this)
        .marginsRemoved(textMargins())
        .adjusted(kSideRoom, 0, -kSideRoom, 0);
}

QString CLogFileEdit::ShownText() const
{
    const QRect area = TextArea();
    const QFontMetrics& fm = fontMetrics();
    const QString full = text();
    if (hasFocus() || fm.horizontalAdvance(full) <= area.width())
        return full;
    // The file's name matters most, then where the path starts: the folders
    // between them give way first.
    const qsizetype nameAt = full.lastIndexOf(QLatin1Char('/'));
    if (nameAt > 0) {
        const QString name = full.mid(nameAt);
        const int room = area.width() - fm.horizontalAdvance(name);
        const QString head = fm.elidedText(full.left(nameAt), Qt::ElideRight, room);
        // If no room is left, or the head shrinks to a lone ellipsis, the split gives up and the
        // whole text is cut in the middle instead.
        if (room > 0 && !head.isEmpty() && head != QString(QChar(0x2026)))
            return head + name;
    }
    return fm.elidedText(full, Qt::ElideMiddle, area.width());
}

void CLogFileEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = ShownText();
    // An unshortened text goes to QLineEdit, which keeps its cursor, selection and frame; only the
    // shortened form is painted here.
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void CLogFileEdit::SetBkColor(COLORREF color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorRefToQColor(color));
    // Window is set with Base so the box and any area around its text get the same colour.
    pal.setColor(QPalette::Window, ColorRefToQColor(color));
    setPalette(pal);
    update();
}

void CLogFileEdit::SetTextColor(COLORREF color)
{
    m_crText = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ColorRefToQColor(color));
    setPalette(pal);
    update();
}

void CLogFileEdit::SetOpener(Opener opener)
{
    m_opener = std::move(opener);
}

QString CLogFileEdit::LogPathFromText(const QString& text)
{
    const int at = text.indexOf(QLatin1String("Log file:"));
    if (at < 0)
        return {};
    // The label, its colon and one separator.
    return text.mid(at + 10).trimmed();
}

void CLogFileEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QString path = LogPathFromText(text());
    if (!path.isEmpty()) {
        if (m_opener)
            m_opener(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    // The base handler still runs, so the usual double-click selection happens as well.
    QLineEdit::mouseDoubleClickEvent(event);
}

} // namespace ulv
