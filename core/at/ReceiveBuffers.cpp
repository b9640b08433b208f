#include "core/at/ReceiveBuffers.h"

#include "core/at/ModemSession.h"
#include "state/CUlvenscopeApp.h"

#include <chrono>

namespace ulv {

ReceiveBuffers::Reading::Reading(ReceiveBuffers& buffers, bool keepBytes)
    : m_buffers(buffers)
    , m_keepBytes(keepBytes)
{
    std::lock_guard<std::mutex> g(m_buffers.m_textLock);
    ++m_buffers.m_readers;
    if (m_keepBytes)
        ++m_buffers.m_byteReaders;
}

ReceiveBuffers::Reading::~Reading()
{
    std::lock_guard<std::mutex> g(m_buffers.m_textLock);
    --m_buffers.m_readers;
    if (m_keepBytes && --m_buffers.m_byteReaders == 0) {
        m_buffers.m_receivedBytes = QByteArray();
        m_buffers.m_quietInBytes.clear();
    }
}

void ReceiveBuffers::SetDropNotice(std::function<void()> notice)
{
    std::lock_guard<std::mutex> g(m_textLock);
    m_dropNotice = std::move(notice);
}

void ReceiveBuffers::ClearReceivedText()
{
    std::lock_guard<std::mutex> g(m_textLock);
    m_strReceiveBuffer.clear();
    // A character cut at the end of what goes is finished by the next chunk,
    // as when every chunk was decoded on arrival: the decoder is brought to
    // the state the last bytes leave it in (a cut character starts in them).
    if (!m_chunks.empty()) {
        QByteArray tail;
        for (auto it = m_chunks.rbegin(); it != m_chunks.rend() && tail.size() < 3; ++it)
            tail.prepend(it->right(3 - tail.size()));
        if (m_chunkBytes > tail.size())
            m_decoder = AnsiStreamDecoder();
        m_decoder.Decode(tail);
    }
    m_chunks.clear();
    m_chunkBytes = 0;
    m_receivedBytes.clear();
    m_quietInBytes.clear();
    m_dropNoted = false;
}

void ReceiveBuffers::DecodeChunks()
{
    for (const QByteArray& chunk : m_chunks)
        m_strReceiveBuffer += m_decoder.Decode(chunk);
    m_chunks.clear();
    m_chunkBytes = 0;
}

void ReceiveBuffers::RestartChunks()
{
    std::lock_guard<std::mutex> g(m_textLock);
    DecodeChunks();
    m_strReceiveBuffer += m_decoder.Flush();
    m_decoder = AnsiStreamDecoder();
}

bool ReceiveBuffers::DropOldest()
{
    if (m_strReceiveBuffer.isEmpty()) {
        // Whole chunks go; the one the cut falls in is cut at a line end in
        // the next quarter, else at a character's start. The decoder's held
        // bytes are older than what is kept: they go too.
        qsizetype cut = m_chunkBytes - kTextLimit / 2;
        while (!m_chunks.empty() && m_chunks.front().size() <= cut) {
            cut -= m_chunks.front().size();
            m_chunkBytes -= m_chunks.front().size();
            m_chunks.pop_front();
        }
        if (!m_chunks.empty() && cut > 0) {
            QByteArray& front = m_chunks.front();
            const qsizetype lf = front.indexOf('\n', cut);
            if (lf >= 0 && lf < cut + kTextLimit / 4)
                cut = lf + 1;
            else
                while (cut < front.size() && (uchar(front[cut]) & 0xC0) == 0x80)
                    ++cut;
            m_chunkBytes -= cut;
            front = front.mid(cut);
        }
        m_decoder = AnsiStreamDecoder();
    } else {
        DecodeChunks();
        // The bound was judged on bytes: as characters (several bytes each
        // under UTF-8) the text may still be within it.
        if (m_strReceiveBuffer.size() <= kTextLimit)
            return false;
    // Down to half the limit in one go, so the cost is paid once per half
    // limit of text, not per chunk; the kept text starts at a line when one
    // ends in the next quarter.
    qsizetype cut = m_strReceiveBuffer.size() - kTextLimit / 2;
    const qsizetype lf = m_strReceiveBuffer.indexOf(QLatin1Char('\n'), cut);
    if (lf >= 0 && lf < cut + kTextLimit / 4)
        cut = lf + 1;
    else if (m_strReceiveBuffer.at(cut).isLowSurrogate())
        ++cut;
    m_strReceiveBuffer.remove(0, cut);
    }
    const bool first = !m_dropNoted;
    m_dropNoted = true;
    return first;
}

void ReceiveBuffers::AppendReceivedText(const QString& text)
{
    AppendReceived(text, {});
}

void ReceiveBuffers::KeepBytes(QByteArrayView bytes, bool quietBefore)
{
    if (m_byteReaders > 0) {
        // At most one a quiet gap: a handful however long the wait.
        if (quietBefore && !bytes.isEmpty())
            m_quietInBytes.push_back(m_receivedBytes.size());
        m_receivedBytes += bytes;
    }
}

void ReceiveBuffers::AppendReceived(const QString& text, QByteArrayView bytes, bool quietBefore)
{
    std::function<void()> notice;
    {
        std::lock_guard<std::mutex> g(m_textLock);
        DecodeChunks();
        m_strReceiveBuffer += text;
        KeepBytes(bytes, quietBefore);
        if (m_readers == 0 && m_strReceiveBuffer.size() > kTextLimit && DropOldest())
            notice = m_dropNotice;
    }
    m_textArrived.notify_all();
    if (notice)
        notice();
}

void ReceiveBuffers::AppendReceivedChunk(const QByteArray& chunk, bool quietBefore)
{
    if (chunk.isEmpty())
        return;
    std::function<void()> notice;
    {
        std::lock_guard<std::mutex> g(m_textLock);
        // Shared, not copied: the chunk is the reader's own.
        m_chunks.push_back(chunk);
        m_chunkBytes += chunk.size();
        KeepBytes(chunk, quietBefore);
        if (m_readers == 0 && m_strReceiveBuffer.size() + m_chunkBytes > kTextLimit && DropOldest())
            notice = m_dropNotice;
    }
    m_textArrived.notify_all();
    if (notice)
        notice();
}

QString ReceiveBuffers::TakeReceivedText(QByteArray* bytes, std::vector<qsizetype>* quiet)
{
    std::lock_guard<std::mutex> g(m_textLock);
    return TakeLocked(bytes, quiet);
}

QString ReceiveBuffers::TakeLocked(QByteArray* bytes, std::vector<qsizetype>* quiet)
{
    DecodeChunks();
    QString t;
    t.swap(m_strReceiveBuffer);
    if (bytes) {
        bytes->clear();
        bytes->swap(m_receivedBytes);
        // The offsets go with the bytes they point into.
        if (quiet) {
            quiet->clear();
            quiet->swap(m_quietInBytes);
        } else {
            m_quietInBytes.clear();
        }
    }
    m_dropNoted = false;
    return t;
}

unsigned ReceiveBuffers::WakeCount() const
{
    std::lock_guard<std::mutex> g(m_textLock);
    return m_wakes;
}

QString ReceiveBuffers::WaitAndTakeReceivedText(std::chrono::steady_clock::time_point deadline, unsigned seenWakes,
    QByteArray* bytes, std::vector<qsizetype>* quiet)
{
    std::unique_lock<std::mutex> g(m_textLock);
    // A waiter is a reader: what arrives while it waits is its reply.
    ++m_readers;
    m_textArrived.wait_until(g, deadline, [&] {
        return TextWaiting() || (bytes && !m_receivedBytes.isEmpty()) || m_wakes != seenWakes;
    });
    --m_readers;
    return TakeLocked(bytes, quiet);
}

bool ReceiveBuffers::WaitForWake(std::chrono::steady_clock::time_point deadline, unsigned seenWakes)
{
    std::unique_lock<std::mutex> g(m_textLock);
    return m_textArrived.wait_until(g, deadline, [&] { return m_wakes != seenWakes; });
}

void ReceiveBuffers::Wake()
{
    {
        std::lock_guard<std::mutex> g(m_textLock);
        ++m_wakes;
    }
    m_textArrived.notify_all();
}

void ReceiveBuffers::ClearReceivedHex()
{
    std::lock_guard<std::mutex> g(m_hexLock);
    m_receivedForHex.clear();
}

void ReceiveBuffers::AppendReceivedBytes(QByteArrayView bytes)
{
    constexpr qsizetype kByteLimit = kHexLimit / 2;
    std::lock_guard<std::mutex> g(m_hexLock);
    m_receivedForHex.append(bytes);
    if (m_receivedForHex.size() <= kByteLimit)
        return;
    // Down to half the limit at once; the kept bytes start at a flag when
    // one comes in the next quarter.
    qsizetype cut = m_receivedForHex.size() - kByteLimit / 2;
    const QByteArrayView next = QByteArrayView(m_receivedForHex).sliced(cut, std::min(kByteLimit / 4, m_receivedForHex.size() - cut));
    if (const qsizetype flag = next.indexOf('\x7E'); flag >= 0)
        cut += flag;
    m_receivedForHex.remove(0, cut);
}

void ReceiveBuffers::AppendReceivedHex(const QString& hex)
{
    AppendReceivedBytes(QByteArray::fromHex(hex.toLatin1()));
}

QByteArray ReceiveBuffers::TakeReceivedBytes()
{
    QByteArray bytes;
    std::lock_guard<std::mutex> g(m_hexLock);
    bytes.swap(m_receivedForHex);
    return bytes;
}

bool ReceiveBuffers::BytesWaiting()
{
    std::lock_guard<std::mutex> g(m_hexLock);
    return !m_receivedForHex.isEmpty();
}

QString ReceiveBuffers::TakeReceivedHex()
{
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> g(m_hexLock);
        bytes.swap(m_receivedForHex);
    }
    // Outside the lock: the receive path never waits for a conversion.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString hex(bytes.size() * 2, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(hex.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0xF];
    }
    return hex;
}

ReceiveBuffers& AppReceiveBuffers()
{
    return AppModemSession().Buffers();
}

// The process-wide state names the buffers; they live with the session here.
void CUlvenscopeApp::ClearReceivedText() { AppReceiveBuffers().ClearReceivedText(); }
void CUlvenscopeApp::AppendReceivedText(const QString& text) { AppReceiveBuffers().AppendReceivedText(text); }
QString CUlvenscopeApp::TakeReceivedText() { return AppReceiveBuffers().TakeReceivedText(); }
void CUlvenscopeApp::ClearReceivedHex() { AppReceiveBuffers().ClearReceivedHex(); }
void CUlvenscopeApp::AppendReceivedHex(const QString& hex) { AppReceiveBuffers().AppendReceivedHex(hex); }
QString CUlvenscopeApp::TakeReceivedHex() { return AppReceiveBuffers().TakeReceivedHex(); }

} // namespace ulv
