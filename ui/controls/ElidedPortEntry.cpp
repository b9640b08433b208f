/*
 * Fits port list entries into a given width and shows them shortened in an editable box.
 * ElidePortEntry tries three steps in turn: keep the label and cut the path's middle; shorten both
 * label and path; cut the whole entry in its middle. ElidedPortLineEdit paints the entry that way
 * until a key or click sets m_editing. It then shows the real text until the focus leaves.
 */
#include "ui/controls/ElidedPortEntry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ulv {

namespace {

// Below this the path's middle would swallow it whole: the entry is elided
// as one text instead.
constexpr int kLeastPathWidth = 40;

} // namespace

QString ElidePortEntry(const QString& entry, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(entry) <= width)
        return entry;
    // lastIndexOf finds the last " (", so a label that holds brackets of its own stays whole.
    // Requiring open > 0 means an entry starting with " (" is treated as a bare path.
    const qsizetype open = entry.lastIndexOf(QLatin1String(" ("));
    if (open > 0 && entry.endsWith(QLatin1Char(')'))) {
        const QString label = entry.left(open);
        // For "Modem (/dev/ttyUSB0)", open is 5 and size 20, so mid(7, 12) takes "/dev/ttyUSB0"
        // without its brackets.
        const QString path = entry.mid(open + 2, entry.size() - open - 3);
        const QString brackets = QStringLiteral(" ()");
        const int room = width - metrics.horizontalAdvance(label + brackets);
        if (room >= kLeastPathWidth)
            return label + QStringLiteral(" (") + metrics.elidedText(path, Qt::ElideMiddle, room) + QLatin1Char(')');
        // A narrow box: the label gives up its end so the path keeps both of
        // its ends in up to half the room.
        const int pathRoom = std::min(metrics.horizontalAdvance(path), width / 2);
        const int labelRoom = width - pathRoom - metrics.horizontalAdvance(brackets);
        if (pathRoom >= kLeastPathWidth && labelRoom >= kLeastPathWidth)
            return metrics.elidedText(label, Qt::ElideRight, labelRoom) + QStringLiteral(" (")
                + metrics.elidedText(path, Qt::ElideMiddle, pathRoom) + QLatin1Char(')');
    }
    // This handles bare paths, entries that fit neither split, and labels without a closing
    // bracket.
    return metrics.elidedText(entry, Qt::ElideMiddle, width);
}

ElidedPortLineEdit::ElidedPortLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

QRect ElidedPortLineEdit::TextRect() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps two pixels free on either side of its text.
    return contents.marginsRemoved(margins).adjusted(2, 0, -2, 0);
}

QString ElidedPortLineEdit::ShownText() const
{
    // While editing, the real text is returned, so paintEvent hands painting back to QLineEdit
    // with its cursor and selection.
    if (m_editing)
        return text();
    return ElidePortEntry(text(), fontMetrics(), TextRect().width());
}

void ElidedPortLineEdit::StartEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    update();
}

void ElidedPortLineEdit::keyPressEvent(QKeyEvent* event)
{
    // StartEditing runs before the base handler, so the key or click already acts on the full
    // text.
    StartEditing();
    QLineEdit::keyPressEvent(event);
}

void ElidedPortLineEdit::mousePressEvent(QMouseEvent* event)
{
    StartEditing();
    QLineEdit::mousePressEvent(event);
}

void ElidedPortLineEdit::focusOutEvent(QFocusEvent* event)
{
    m_editing = false;
    QLineEdit::focusOutEvent(event);
    // The repaint brings back the shortened form as soon as the focus leaves.
    update();
}

void ElidedPortLineEdit::paintEvent(QPaintEvent* event)
{
    const QString shown = ShownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // Unlike the log file line, the style's panel is drawn first, so the frame stays around the
    // shortened text.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace ulv
