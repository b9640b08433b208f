#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include "core/text/AnsiStreamDecoder.h"
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace ulv {

// What the module sent, for code that waits for a reply: the received text and
// its hex form. The receive path appends every chunk; a worker empties the text
// before a command and takes what came until the reply is complete. Taking wakes
// on arriving text (WaitForText) instead of polling a sleep.
//
// Text nobody reads (a module talking while no task waits) is kept up to
// kTextLimit characters: past it the oldest half goes at once, cut at a line
// end, and the drop notice runs once for that stretch of unread text. While a
// worker collects a reply (a Reading is held, or it waits in
// WaitAndTakeReceivedText) nothing is dropped: its reply is never cut.
class ReceiveBuffers {
public:
    // Held by a worker for the whole of an exchange: the text it waits for
    // stays whole however long it takes to read it.
    // With keepBytes the received bytes are kept beside the text from now on
    // (taken and emptied with it), for a reply that must be judged by its
    // bytes: one that announces a count of data bytes.
    class Reading {
    public:
        explicit Reading(ReceiveBuffers& buffers, bool keepBytes = false);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        ReceiveBuffers& m_buffers;
        bool m_keepBytes;
    };

    void ClearReceivedText();
    void AppendReceivedText(const QString& text);
    // The text of a chunk together with the chunk's bytes (kept only while a
    // Reading keeps bytes). quietBefore: the stream was quiet before the chunk
    // (see QuietGapFor); where that falls in the kept bytes is kept with them.
    void AppendReceived(const QString& text, QByteArrayView bytes, bool quietBefore = false);
    // A chunk as the module sent it. It becomes text (exactly as AnsiToString
    // makes it, a character cut between chunks kept whole) only when a reader
    // takes it: a module that talks while no task waits costs no conversion,
    // and dropping its oldest text drops whole chunks instead of moving text.
    void AppendReceivedChunk(const QByteArray& chunk, bool quietBefore = false);
    // The stream starts afresh (a port just opened): a character cut at the
    // end of the last chunk is not finished by the next one.
    void RestartChunks();
    // The whole text, emptied in the same step; `bytes`, when given, gets the
    // bytes kept beside it, and `quiet` the offsets in them that followed a
    // quiet stream.
    QString TakeReceivedText(QByteArray* bytes = nullptr, std::vector<qsizetype>* quiet = nullptr);
    // How often Wake was called; a waiter notes it before it looks at its
    // running flag, so a Stop between the look and the wait is never missed.
    unsigned WakeCount() const;
    // Waits until text is there, Wake was called since `seenWakes`, or the
    // deadline (steady clock) has passed; then takes the text (possibly empty).
    QString WaitAndTakeReceivedText(std::chrono::steady_clock::time_point deadline, unsigned seenWakes,
        QByteArray* bytes = nullptr, std::vector<qsizetype>* quiet = nullptr);
    // Waits, taking nothing, until Wake was called since `seenWakes` or the
    // deadline has passed. True when woken.
    bool WaitForWake(std::chrono::steady_clock::time_point deadline, unsigned seenWakes);
    // Ends every waiting WaitAndTakeReceivedText at once (a Stop).
    void Wake();

    void ClearReceivedHex();
    // The received bytes, for readers that take them as upper-case hex pairs.
    // They are kept as bytes and turned into hex only when taken: a flood
    // that nobody reads as hex costs a copy, not a conversion. Bytes nobody
    // takes are kept up to kHexLimit hex characters' worth: past it the
    // oldest half goes, cut at a PPP flag (7E), so a frame a reader has not
    // taken yet stays whole.
    void AppendReceivedBytes(QByteArrayView bytes);
    // Hex pairs (any case; what is not a hex digit is skipped) as bytes.
    void AppendReceivedHex(const QString& hex);
    QString TakeReceivedHex();
    // The same bytes as they came (the PPP client reads frames from them).
    QByteArray TakeReceivedBytes();
    // Received bytes are waiting to be taken.
    bool BytesWaiting();

    // Runs (outside the lock, on the appending thread) the first time unread
    // text is dropped since the buffer was last read or emptied.
    void SetDropNotice(std::function<void()> notice);

    // A reader (the PPP client) takes the hex on every wake, so only hex that
    // nobody reads comes near this: far above any burst a module sends.
    static constexpr qsizetype kHexLimit = 2 * 1024 * 1024;
    // Unread text is kept up to this many characters; a waiter takes it long
    // before that.
    static constexpr qsizetype kTextLimit = 4 * 1024 * 1024;

private:
    // Called with m_textLock held; true when this drop starts a new stretch.
    bool DropOldest();
    // Called with m_textLock held.
    QString TakeLocked(QByteArray* bytes, std::vector<qsizetype>* quiet);
    // Called with m_textLock held: the chunks not read yet become text.
    void DecodeChunks();
    void KeepBytes(QByteArrayView bytes, bool quietBefore);
    bool TextWaiting() const { return !m_strReceiveBuffer.isEmpty() || m_chunkBytes > 0; }

    mutable std::mutex m_textLock;
    std::condition_variable m_textArrived;
    QString m_strReceiveBuffer;
    // Received after m_strReceiveBuffer, not decoded yet.
    std::deque<QByteArray> m_chunks;
    qsizetype m_chunkBytes = 0;
    AnsiStreamDecoder m_decoder;
    QByteArray m_receivedBytes;
    std::vector<qsizetype> m_quietInBytes;
    unsigned m_wakes = 0;
    int m_readers = 0;
    int m_byteReaders = 0;
    bool m_dropNoted = false;
    std::function<void()> m_dropNotice;
    std::mutex m_hexLock;
    QByteArray m_receivedForHex;
};

// The program's session's buffers.
ReceiveBuffers& AppReceiveBuffers();

} // namespace ulv
