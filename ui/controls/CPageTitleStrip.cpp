/*
 * Draws the banner strip above the pages: title, subtitle, signal bars and a blinking call notice.
 * Setters for title, subtitle and bars may run on any thread: they write the shared fields under
 * m_lock, then ask the UI thread to repaint. Received lines start the two timers on the UI thread.
 * The blink timer toggles the call text, and the repeating ring timer ends the ringing when it
 * fires. paintEvent composes the banner image again only when its text, bars or pane width change,
 * and paints the call text over that image on each paint.
 */
#include "ui/controls/CPageTitleStrip.h"

#include "platform/Gui.h"
#include "ui/controls/ControlResources.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <string_view>

namespace ulv {

// Starts null and is assigned outside this file; readers load it each time they use it.
std::atomic<CPageTitleStrip*> g_pPageTitleStrip{nullptr};

namespace {

template <typename Fn>
void OnUiThread(CPageTitleStrip* strip, Fn fn)
{
    // On the UI thread the call runs at once. Otherwise it is posted holding a QPointer, so it is
    // skipped if the strip has been destroyed before it runs.
    if (Gui::IsUiThread()) {
        fn();
        return;
    }
    Gui::Post([self = QPointer<CPageTitleStrip>(strip), fn] {
        if (self)
            fn();
    });
}

int BarsBitmapId(int bars)
{
    // Bar counts 1 to 4 each have their own bitmap; 5 and any other value take the default one.
    switch (bars) {
    case 1: return 250;
    case 2: return 251;
    case 3: return 252;
    case 4: return 253;
    default: return 242;
    }
}

} // namespace

CPageTitleStrip::CPageTitleStrip()
{
    m_pattern = LoadBitmapResource(187);
    // The blink interval sets the toggle rate. The ring timer repeats, but each RING restarts it,
    // so it fires only once no ring has come for its whole interval.
    m_blinkTimer.setInterval(480);
    m_ringTimer.setInterval(6000);
    m_ringTimer.setSingleShot(false);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] { OnTimer(kBlinkTimer); });
    connect(&m_ringTimer, &QTimer::timeout, this, [this] { OnTimer(kRingTimer); });
}

CPageTitleStrip::~CPageTitleStrip() = default;

int CPageTitleStrip::Create(int x, int y, QWidget* parent)
{
    // A non-zero width marks the strip as created, so a second call changes nothing and returns 0.
    if (m_nWidth != 0)
        return 0;
    m_nWidth = kWidth;
    m_nHeight = kHeight;
    setParent(parent);
    setProperty("controlId", kControlId);
    setGeometry(x, y, kWidth, kHeight);
    hide();
    return 1;
}

void CPageTitleStrip::SetTitle(const QString& title)
{
    {
        QMutexLocker lock(&m_lock);
        m_strTitle = title;
    }
    OnUiThread(this, [this] { update(); });
}

QString CPageTitleStrip::Title() const
{
    QMutexLocker lock(&m_lock);
    return m_strTitle;
}

void CPageTitleStrip::SetSubtitle(const QString& subtitle)
{
    {
        QMutexLocker lock(&m_lock);
        m_strSubtitle = subtitle;
    }
    OnUiThread(this, [this] { update(); });
}

QString CPageTitleStrip::Subtitle() const
{
    QMutexLocker lock(&m_lock);
    return m_strSubtitle;
}

void CPageTitleStrip::SetSignalBars(int bars)
{
    {
        QMutexLocker lock(&m_lock);
        m_nSignalBars = bars;
    }
    OnUiThread(this, [this] { update(); });
}

int CPageTitleStrip::SignalBarsFor(int mode, int quality)
{
    // 99 is "not known"; anything outside 0..31 is no reading at all.
    if (quality < 0 || quality > 31)
        return 0;
    int bars;
    if (mode == 1)
        bars = quality <= 20 ? quality * 5 / 15 : quality * 5 / 20;
    else
        bars = quality * 5 / 31;
    return std::min(bars, 5);
}

void CPageTitleStrip::SetSignalLevel(int mode, int quality)
{
    SetSignalBars(SignalBarsFor(mode, quality));
}

int CPageTitleStrip::SignalBars() const
{
    QMutexLocker lock(&m_lock);
    return m_nSignalBars;
}

void CPageTitleStrip::SetPaneWidth(int width)
{
    // The pane width is part of BannerText, so the next paint composes the banner again with the
    // bars moved.
    m_nPaneWidth = width;
    update();
}

bool CPageTitleStrip::TakesLine(QByteArrayView line)
{
    // The raw bytes are searched without decoding them into a QString, for the same two substrings
    // that OnReceivedLine acts on.
    const std::string_view bytes(line.data(), size_t(line.size()));
    return bytes.find("RING") != bytes.npos || bytes.find("NO CARRIER") != bytes.npos;
}

long CPageTitleStrip::OnReceivedLine(const QString& line)
{
    // Timers belong to the UI thread.
    if (!Gui::IsUiThread()) {
        // The line is copied into the posted call, which comes back here on the UI thread; the
        // caller gets 1 at once.
        OnUiThread(this, [this, line] { OnReceivedLine(line); });
        return 1;
    }
    if (line.contains(QLatin1String("RING"))) {
        m_blinkTimer.start();
        m_ringTimer.start();
    }
    // A line holding both words starts the timers, then stops them again at once.
    if (line.contains(QLatin1String("NO CARRIER"))) {
        StopRinging();
        update();
    }
    return 1;
}

void CPageTitleStrip::SetRingTimings(int blinkMs, int stopMs)
{
    m_blinkTimer.setInterval(blinkMs);
    m_ringTimer.setInterval(stopMs);
}

void CPageTitleStrip::StopRinging()
{
    m_blinkTimer.stop();
    m_ringTimer.stop();
    // BlinkChanged is emitted only when the notice was showing, so listeners see each change once.
    if (m_bRingBlink) {
        m_bRingBlink = false;
        Q_EMIT BlinkChanged(false);
    }
}

void CPageTitleStrip::OnTimer(int timerId)
{
    if (timerId == kBlinkTimer) {
        m_bRingBlink = !m_bRingBlink;
        Q_EMIT BlinkChanged(m_bRingBlink);
    } else if (timerId == kRingTimer) {
        StopRinging();
    }
    // Both timer branches repaint, because the call text is not part of the cached banner.
    update();
}

CPageTitleStrip::BannerText CPageTitleStrip::CurrentText() const
{
    QMutexLocker lock(&m_lock);
    return {m_strTitle, m_strSubtitle, m_nSignalBars, m_nPaneWidth};
}

QImage CPageTitleStrip::ComposeBanner() const
{
    return Compose(CurrentText());
}

QImage CPageTitleStrip::Compose(const BannerText& text) const
{
    // The whole strip is composed: a surface narrower than the window would
    // leave the right part of a wide main window unpainted.
    QImage surface(kWidth, kHeight, QImage::Format_RGB32);
    surface.fill(Qt::black);
    QPainter p(&surface);
    // The pattern brush tiles a rectangle larger than the 3000 x 26 surface; the painter draws
    // only inside the surface.
    if (!m_pattern.isNull())
        p.fillRect(QRect(0, 0, 3048, 54), QBrush(m_pattern));

    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    p.setFont(LogFont(QStringLiteral("Arial Unicode MS"), -15, 600));
    p.setPen(Qt::white);
    p.drawText(QRect(11, 4, kWidth, kHeight), flags, text.title);
    p.setFont(LogFont(QStringLiteral("Arial Unicode MS"), -13, 300));
    p.setPen(ColorRefToQColor(0xFF0000));
    p.drawText(QRect(151, 4, kWidth, kHeight), flags, text.subtitle);

    // Zero bars draw nothing. The bitmap's left edge is 40 pixels short of the pane width: 400 for
    // the default 440.
    if (text.bars > 0) {
        const QImage bitmap = LoadBitmapResource(BarsBitmapId(text.bars));
        if (!bitmap.isNull())
            p.drawImage(text.paneWidth - 40, 3, bitmap);
    }
    return surface;
}

void CPageTitleStrip::paintEvent(QPaintEvent*)
{
    const BannerText shown = CurrentText();
    // Comparing the whole BannerText means a blink toggle or an expose reuses m_banner, and only a
    // text, bar or width change recomposes it.
    if (m_banner.isNull() || shown != m_bannerText) {
        m_banner = Compose(shown);
        m_bannerText = shown;
    }
    QPainter p(this);
    p.drawImage(0, 0, m_banner);
    if (m_bRingBlink) {
        const QString text = QStringLiteral("Incoming Call");
        p.setFont(QFont());
        p.setPen(Qt::black);
        const QSize sz = p.fontMetrics().size(Qt::TextSingleLine, text);
        const int W = m_nPaneWidth;
        // The box's right edge is W - 80 whatever the text width: with W = 440 and text 80 wide,
        // it runs from 270 to 360.
        const QRect box(W - sz.width() - 90, 5, sz.width() + 10, sz.height());
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

} // namespace ulv
