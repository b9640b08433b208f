/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop through a pipe to itself. The
 * handler stores the first signal's number in g_received and writes one byte into the pipe. A
 * QSocketNotifier on the read end runs Drain, which passes the last number read to the callback. A
 * later signal, or any signal once EndAtOnceFromNow has run, goes to SayLossAndEnd unless
 * HoldSecondSignal is holding it. Everything the handler touches is a lock-free atomic or a plain
 * descriptor.
 */
#include "platform/ExitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace ulv::ExitSignals {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Touched by the handler: only lock-free atomics and a plain descriptor.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_received{0};
std::atomic<bool> g_holdSecond{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

int g_readFd = -1;
QSocketNotifier* g_notifier = nullptr;
std::function<void(int)> g_onSignal;

std::atomic<bool> g_atOnce{false};
// The event loop took the first signal (one that came after the loop had
// ended waits in the pipe for nobody).
std::atomic<bool> g_handled{false};
std::atomic<const std::atomic<long long>*> g_loss{nullptr};

// Only what a signal handler may do: digits by hand, one write.
void SayLossAndEnd(int number)
{
    // A fixed buffer: put and putNumber stop at its end instead of running past it, so a long
    // message is cut short.
    char line[200];
    std::size_t n = 0;
    const auto put = [&](const char* text) {
        while (*text && n < sizeof line)
            line[n++] = *text++;
    };
    const auto putNumber = [&](long long value) {
        char digits[24];
        int d = 0;
        if (value < 0)
            value = 0;
        // Digits come out least significant first and are copied back in reverse: 143 gives '3',
        // '4', '1', written as "143".
        do {
            digits[d++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && d < 24);
        while (d > 0 && n < sizeof line)
            line[n++] = digits[--d];
    };
    put("Ulvenscope: ended at once by signal ");
    putNumber(number);
    const std::atomic<long long>* loss = g_loss.load();
    const long long lost = loss ? loss->load() : 0;
    if (lost > 0) {
        put(": ");
        putNumber(lost);
        put(" bytes received from the module were not yet in the terminal log and are lost\n");
    } else {
        put(": the terminal log had nothing left to write\n");
    }
    [[maybe_unused]] const ssize_t w = ::write(2, line, n);
    ::_exit(128 + number);
}

extern "C" void OnExitSignal(int number)
{
    int expected = 0;
    // The compare-exchange lets one first signal through: it stores the number only while
    // g_received is still 0. A second signal fails it, and so does any signal once g_atOnce is
    // set.
    if (g_atOnce.load() || !g_received.compare_exchange_strong(expected, number)) {
        if (g_holdSecond.load())
            return;
        SayLossAndEnd(number);
    }
    // errno is saved and restored so the interrupted code does not see an error from this write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = g_writeFd.load();
    if (fd >= 0)
        [[maybe_unused]] const ssize_t w = ::write(fd, &byte, 1);
    errno = saved;
}

void Drain()
{
    unsigned char buffer[16];
    int number = 0;
    for (;;) {
        // The pipe is non-blocking, so reading until read fails empties it, and the notifier does
        // not fire again for bytes already taken.
        const ssize_t n = ::read(g_readFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        number = buffer[n - 1];
    }
    if (number != 0 && g_onSignal) {
        // g_handled tells EndAtOnceFromNow that the loop took this signal, so it does not end the
        // process for it.
        g_handled = true;
        g_onSignal(number);
    }
}

} // namespace

bool Install(std::function<void(int)> onSignal, QObject* parent)
{
    // Installing again starts clean: the old handlers, notifier and pipe go first.
    Uninstall();
    int fds[2];
    // O_NONBLOCK keeps the handler's write and Drain's reads from blocking. O_CLOEXEC keeps the
    // pipe out of programs this process starts.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_readFd = fds[0];
    g_writeFd = fds[1];
    g_received = 0;
    g_atOnce = false;
    g_handled = false;
    g_onSignal = std::move(onSignal);
    g_notifier = new QSocketNotifier(g_readFd, QSocketNotifier::Read, parent);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { Drain(); });
    struct sigaction sa = {};
    sa.sa_handler = OnExitSignal;
    sigemptyset(&sa.sa_mask);
    // The program's own blocking calls go on; the notifier does the work.
    sa.sa_flags = SA_RESTART;
    for (const int s : kSignals)
        ::sigaction(s, &sa, nullptr);
    return true;
}

void Uninstall()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    // The default actions are put back only while a pipe is installed, so Uninstall without
    // Install leaves the signals' handlers as they were.
    if (g_readFd >= 0)
        for (const int s : kSignals)
            ::sigaction(s, &sa, nullptr);
    delete g_notifier;
    g_notifier = nullptr;
    // exchange takes the descriptor away from the handler before it is closed, so a handler that
    // runs afterwards reads -1 and writes nothing.
    const int w = g_writeFd.exchange(-1);
    if (w >= 0)
        ::close(w);
    if (g_readFd >= 0)
        ::close(g_readFd);
    g_readFd = -1;
    g_onSignal = nullptr;
}

int Received()
{
    return g_received.load();
}

void HoldSecondSignal(bool hold)
{
    g_holdSecond = hold;
}

void EndAtOnceFromNow(bool unhandledEndsNow)
{
    g_atOnce = true;
    // A signal that arrived but was never drained by the loop ends the process here when
    // unhandledEndsNow asks for it. One the loop already took does not.
    if (const int number = g_received.load(); unhandledEndsNow && number != 0 && !g_handled.load())
        SayLossAndEnd(number);
}

void ReportLossFrom(const std::atomic<long long>* waiting)
{
    g_loss = waiting;
}

} // namespace ulv::ExitSignals
