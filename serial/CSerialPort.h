#pragma once

#include "serial/SerialMessages.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace ulv {

// One serial port (a tty device: /dev/ttyUSB2, /dev/ttyACM0, /dev/pts/7) with its
// monitor thread. The monitor reads whatever arrives and posts it to the owner
// as WM_SERIAL_DATA events, reports the modem lines, and writes what any thread
// has queued with PostWrite. Bytes are never dropped, cut or reordered in either
// direction.
class CSerialPort {
public:
    // Flow modes of OpenPort.
    enum FlowMode { FlowNone = 0, FlowHardware = 1, FlowXonXoff = 2 };

    // Most bytes one data event carries.
    static constexpr int kReceiveBufferSize = 32768;

    CSerialPort();
    // Stops the monitor (bounded) and closes the port.
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the port exclusively and configures it; 1 when both worked. 0 when
    // it cannot be opened (missing, or held by someone else), silently, and
    // when a configuration step failed: that step was reported in a box and the
    // port closed again, since nothing may run on a half-configured port
    // (SetupFailed() then tells the two apart).
    // parity: 'N', 'O', 'E', 'M', 'S'. eventMask is kept for the callers' sake;
    // the monitor always watches data and lines. bufferSize sizes nothing that
    // could cut data: it is only the preferred piece size of the writer.
    int OpenPort(QObject* owner, const QString& port, int baud, char parity, int dataBits, int stopBits,
        unsigned eventMask, int bufferSize, int flowMode);
    // Starts the monitor thread; 1 when it runs.
    int StartMonitor();
    // Asks the monitor to end and waits for it; bounded (well under a second),
    // also with undelivered chunks. Returns 1.
    int StopMonitor();
    // Asks the monitor to end and waits for it at most `limit`. False when it
    // is still running then: it is let go, goes on using this object, and the
    // caller must keep the object until it has ended (ReleaseDevice gives the
    // device back meanwhile).
    bool StopMonitorWithin(std::chrono::milliseconds limit);
    // StopMonitor and drop any writes still queued. Nothing is ever killed.
    void TerminateMonitor();
    // After a bounded stop that let go of the monitor: gives the device back
    // (its lock, its exclusive mode, the descriptor's hold on it), so it can
    // be opened again, while the monitor that would not stop goes on safely:
    // its descriptor now leads to /dev/null, never to another file, and every
    // write is refused. The object itself must still be kept for the monitor.
    void ReleaseDevice();
    // Waits, without a bound, until a monitor let go of has ended; after that
    // the object may be destroyed. Never on the user-interface thread.
    void WaitUntilMonitorEnded();
    // Closes the device (stops the monitor first).
    void ClosePort();

    // Queues bytes for the monitor to write, after everything queued before.
    // Never cuts or overwrites: returns 1, or 0 when the port is not open, the
    // device has hung up, or the queue would exceed its cap (then nothing of
    // this piece is queued). Any thread, also while the port closes.
    int PostWrite(const char* data, int length);
    int PostWrite(const QByteArray& data) { return PostWrite(data.constData(), int(data.size())); }
    // Bytes queued and not yet written (none once the device has hung up).
    std::int64_t PendingWriteBytes() const;
    // Waits until every queued byte has gone to the device (or the port can
    // take no more); false when the time ran out first.
    bool WaitUntilWritten(std::chrono::milliseconds timeout) const;

    int SetRTS(bool on);
    int SetDTR(bool on);
    // 0: chunks as posted WM_SERIAL_DATA; 1: WM_SERIAL_DATA_SYNC, and the monitor
    // reads on only after the owner has handled the chunk.
    void SetSyncNotify(bool sync);
    // After a read the monitor lets the device gather more for this long before
    // it reads again (0, the default: every piece at once). A port that streams
    // text in small pieces is then handed over in fewer, larger chunks, and the
    // owner's thread is not woken for every few bytes. Set before StartMonitor.
    void SetReadGatherMs(int ms) { m_readGatherMs = ms; }
    // A port that floods is read in large pieces: once the device is drained,
    // the monitor goes on reading what arrives within `window` of the last
    // byte, up to `maxBytes` (at most `limit` after the first byte), and hands
    // that on as one chunk. The owner and the receive tap then see one chunk
    // per many reads of the device, and a lone reply waits at most `limit`.
    // Off by default (each read is handed on as it comes). Set before StartMonitor.
    // Several such chunks may wait for the owner at once (kInFlightChunks).
    void SetReadCoalescing(int maxBytes, std::chrono::microseconds window, std::chrono::microseconds limit)
    {
        m_coalesceBytes = maxBytes;
        m_coalesceWindow = window;
        m_coalesceLimit = limit;
        m_inFlightLimit = std::max<std::int64_t>(kInFlightLimit, std::int64_t(maxBytes) * kInFlightChunks);
    }

    // Shows "WARNING:  <step> Failed with the following error: ..." for an errno.
    // invalidSetting names a setting the port refused (the cable is then not
    // blamed).
    void ShowCommError(const QString& step, int error, const QString& invalidSetting = {});

    bool IsOpen() const { return m_fd >= 0; }
    // The last OpenPort opened the device but could not configure it.
    bool SetupFailed() const { return m_setupFailed; }
    bool MonitorAlive() const { return m_bMonitorAlive.load(); }
    // The monitor has stopped reading for its owner's backlog (it reads on
    // once the owner has handled enough of it).
    bool HeldBack() const { return m_heldBack.load(); }
    const QString& PortName() const { return m_port; }
    // Unique per successful open; carried by every event.
    std::uint64_t PortId() const { return m_portId; }
    int Fd() const { return m_fd; }

    // Called on the monitor's thread the moment a chunk has been read, before
    // it is handed on: true when the stream was quiet before it. heldBack:
    // the monitor did not read for a while before this chunk because its
    // owner had a full backlog, so how quiet the device was then is unknown.
    // It must be quick: the device is not read meanwhile.
    using ReadNote = std::function<bool(qsizetype bytes, bool heldBack)>;
    void SetReadNote(ReadNote note) { m_readNote = std::move(note); }
    // Called on the monitor's thread when it stops reading for its owner's
    // backlog (held) and when it may read again (not held): what the device
    // sends meanwhile waits in it, so that time says nothing of a quiet line.
    // It must be quick. Set before StartMonitor.
    using HoldNote = std::function<void(bool held)>;
    void SetHoldNote(HoldNote note) { m_holdNote = std::move(note); }
    // Called with every chunk, in order, before the chunk is posted to the
    // owner, with what the read note said of it: the modem session's reply
    // buffers are fed here, so a waiting exchange never depends on the
    // owner's thread. It runs on the port's delivery thread, not the reader,
    // so the device is read on while a chunk is handled here. It must not block.
    using ReceiveTap = std::function<void(const QByteArray& chunk, bool quietBefore)>;
    void SetReceiveTap(ReceiveTap tap) { m_receiveTap = std::move(tap); }
    // Called on the monitor's thread each time the write queue has emptied,
    // for senders that wait for their bytes to leave. It must not block.
    void SetWriteTap(std::function<void()> tap) { m_writeTap = std::move(tap); }
    // Called once the device has gone (hung up, or a read or write error that
    // means it is gone), after the port refuses every write, after every
    // chunk read before has gone to the receive tap, and before WM_SERIAL_HANGUP
    // is posted. It runs on the delivery thread. It must not block.
    void SetHangUpTap(std::function<void()> tap) { m_hangUpTap = std::move(tap); }

    // The modem-line source (TIOCMGET by default). Returns the TIOCM_* bits, or
    // nothing when the device has no lines (a pseudo-terminal): the lines are
    // then off and never reported. Tests put a fake here before StartMonitor.
    using LineReader = std::function<std::optional<int>(int fd)>;
    void SetLineReader(LineReader reader) { m_lineReader = std::move(reader); }

    // How many bytes of posted, not yet handled chunks the monitor lets pile up
    // before it stops reading (the device then holds the rest).
    static constexpr std::int64_t kInFlightLimit = 256 * 1024;
    // Coalesced chunks the owner may have waiting: the reader goes on reading
    // while the owner works on the ones before.
    static constexpr int kInFlightChunks = 8;
    // Cap of the write queue.
    static constexpr std::int64_t kWriteQueueLimit = 64 * 1024 * 1024;

private:
    struct Budget;

    void CommThread();
    // pastLimit: read even past the in-flight limit (what a device that hung
    // up still holds).
    bool ReadAvailable(bool& hangup, bool pastLimit);
    // Reads into chunk from `got` on while bytes keep coming within the
    // coalescing window; returns the new fill.
    qsizetype Coalesce(QByteArray& chunk, qsizetype got, bool& hangup);
    // Reads into chunk from `got` on until it is full or the device has
    // nothing more now; returns the new fill.
    qsizetype ReadSome(QByteArray& chunk, qsizetype got, bool& hangup);
    bool WritePending(bool& gone);
    void PostLines(int bits);
    // On the delivery thread. Data bytes were counted in flight when queued.
    void Post(int message, long wParam, QByteArray data = {});
    // What the monitor hands on, in the order it happened: a chunk (to the
    // receive tap, then the owner), a line state, the device's end.
    struct Delivery {
        int message = 0;
        long wParam = 0;
        QByteArray data;
        bool quietBefore = false;
    };
    // On the monitor's thread.
    void Deliver(Delivery delivery);
    void DeliveryThread();
    // On the monitor's thread as it ends: every queued delivery is handed on,
    // then the delivery thread ends.
    void EndDeliveries();
    bool Configure();
    void Wake();
    // On the monitor's thread: the reader is held back now, or free again.
    void Hold(bool held);
    // Callers hold m_writeLock.
    void DropQueuedWrites();

    std::atomic<bool> m_bMonitorAlive{false};
    // Set false under this lock and announced, so a bounded stop wakes on it.
    std::mutex m_aliveLock;
    std::condition_variable m_aliveChanged;
    bool m_setupFailed = false;
    int m_nBaud = 0;
    char m_cParity = 'N';
    int m_nDataBits = 8;
    int m_nStopBits = 1;
    std::atomic<bool> m_bSyncNotify{false};
    int m_readGatherMs = 0;
    int m_coalesceBytes = 0;
    std::chrono::microseconds m_coalesceWindow{0};
    std::chrono::microseconds m_coalesceLimit{0};
    std::int64_t m_inFlightLimit = kInFlightLimit;
    int m_nFlowMode = 0;
    unsigned m_dwEventMask = 0;
    int m_nWriteCapacity = 0;

    QPointer<QObject> m_pOwnerWnd;
    QString m_port;
    std::uint64_t m_portId = 0;
    int m_fd = -1;
    std::thread m_monitor;
    std::atomic<bool> m_stop{false};
    LineReader m_lineReader;
    ReadNote m_readNote;
    HoldNote m_holdNote;
    bool m_holding = false; // the monitor's own
    ReceiveTap m_receiveTap;
    std::thread m_deliverer;
    std::mutex m_deliveryLock;
    std::condition_variable m_deliveryQueued;
    std::deque<Delivery> m_deliveries;
    bool m_deliveriesEnd = false;
    // The monitor left the device unread for its owner's backlog since the
    // last chunk. Written by the monitor only.
    std::atomic<bool> m_heldBack{false};
    std::function<void()> m_writeTap;
    std::function<void()> m_hangUpTap;
    bool m_wroteSinceTap = false; // under m_writeLock

    mutable std::mutex m_writeLock;
    // Set and reset under m_writeLock: writers on other threads read them there.
    // The budget exists while the port is open (its descriptor wakes the monitor).
    std::shared_ptr<Budget> m_budget;
    bool m_writable = false;
    std::deque<QByteArray> m_writeQueue;
    std::int64_t m_writeOffset = 0; // into m_writeQueue.front()
    std::int64_t m_writeQueued = 0;
    // Announced under m_writeLock when m_writeQueued reaches 0.
    mutable std::condition_variable m_writesDrained;
};

} // namespace ulv
