/*
 * Emulates a dial-up modem on a pseudo-terminal for a program that opens its slave path. In
 * command mode, bytes are gathered into lines ending at '\r' and answered with verbose or numeric
 * results. ATD*99 starts a SlirpCall and switches to data mode, where the host's bytes go to the
 * call and slirp's output comes back on the master. A held "+++" escape ends the call with NO
 * CARRIER. A single thread runs Run, polling a stop pipe, the master and slirp's descriptor. The
 * destructor wakes that thread through the pipe before stopping the call and closing the
 * descriptors.
 */
#include "sim/SlirpBridge.h"

#include <algorithm>
#include <chrono>

#include "sim/PtyIo.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace ulv::sim {

SlirpBridge::SlirpBridge(std::string home, std::vector<std::string> slirpArgs)
    : m_call({std::move(home), std::move(slirpArgs), {}})
{
    int slave = -1;
    char name[256] = {};
    // If openpty fails, no thread is started and every later use of the master fails.
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
        return;
    MakeRaw(slave);
    // The slave stays open for the object's whole life and is closed only in the destructor.
    m_slaveKeep = slave;
    m_slavePath = name;
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slaveKeep, F_SETFD, FD_CLOEXEC);
    // If the pipe cannot be made, the master is closed and no thread runs, but the slave stays
    // open until destruction.
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        close(m_master);
        m_master = -1;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

SlirpBridge::~SlirpBridge()
{
    // The thread is joinable only when the constructor got through. One byte on the pipe makes
    // fds[0] ready, and Run returns.
    if (m_thread.joinable()) {
        const char stop = 1;
        (void)!write(m_stopPipe[1], &stop, 1);
        m_thread.join();
    }
    // The call is stopped after the join, so the thread no longer touches it.
    m_call.Stop();
    for (int fd : {m_master, m_slaveKeep, m_stopPipe[0], m_stopPipe[1]})
        if (fd >= 0)
            close(fd);
}

void SlirpBridge::Reply(const std::string& verbose, const std::string& numeric)
{
    // Worked example: for OK, verbose mode sends "\r\nOK\r\n" and numeric mode sends "0\r".
    const std::string text = m_verbose ? "\r\n" + verbose + "\r\n" : numeric + "\r";
    WriteAll(m_master, text.data(), text.size());
}

void SlirpBridge::HandleLine(const std::string& raw)
{
    // Upper-casing lets "ate1" act as "ATE1". Spaces are kept, so "AT E1" has the command " E1"
    // and gets ERROR.
    std::string line;
    for (char c : raw)
        line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line.empty())
        return;
    if (line.rfind("AT", 0) != 0) {
        Reply("ERROR", "4");
        return;
    }
    const std::string cmd = line.substr(2);
    // A bare "ATE" or "ATV" turns the setting off, since only E1 and V1 turn it on.
    if (cmd == "E0" || cmd == "E1" || cmd == "E") {
        m_echo = cmd == "E1";
    } else if (cmd == "V0" || cmd == "V1" || cmd == "V") {
        m_verbose = cmd == "V1";
    } else if (cmd.rfind("D*99", 0) == 0) {
        // A failed start answers NO CARRIER and stays in command mode.
        if (!m_call.Start()) {
            Reply("NO CARRIER", "3");
            return;
        }
        ++m_dials;
        Reply("CONNECT", "1");
        // The mode changes only after CONNECT is written, so CONNECT itself is a command-mode
        // reply.
        m_dataMode = true;
        return;
    } else if (cmd == "H" || cmd == "H0" || cmd.empty() || cmd.rfind("+CGDCONT", 0) == 0 || cmd == "O0") {
        // accepted as they stand
    } else {
        Reply("ERROR", "4");
        return;
    }
    Reply("OK", "0");
}

void SlirpBridge::HandleCommandBytes(const char* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (m_echo)
            WriteAll(m_master, &c, 1);
        // Each byte, '\r' and '\n' included, is echoed before its line is handled, so the echo
        // comes before the reply. '\n' is dropped, so "AT\r\n" makes a single line.
        if (c == '\r') {
            const std::string line = m_line;
            m_line.clear();
            HandleLine(line);
        } else if (c != '\n') {
            m_line += c;
        }
    }
}

void SlirpBridge::Run()
{
    char buf[8192];
    for (;;) {
        // The descriptor is fetched again each round because a call can start or stop between
        // rounds. At -1, only the stop pipe and the master are polled.
        const int slirpFd = m_call.Fd();
        pollfd fds[3] = {{m_stopPipe[0], POLLIN, 0}, {m_master, POLLIN, 0}, {slirpFd, POLLIN, 0}};
        const nfds_t count = slirpFd >= 0 ? 3 : 2;
        // A held escape takes effect once its guard time has passed in silence.
        int timeoutMs = -1;
        // Worked example: an escape due 300.4 ms from now gives 301, and one already past gives 0.
        // With no escape held, -1 waits without a limit.
        if (const auto at = m_call.EscapeAt())
            timeoutMs = static_cast<int>(std::max<long long>(0,
                std::chrono::ceil<std::chrono::milliseconds>(*at - SlirpCall::Clock::now()).count()));
        if (poll(fds, count, timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = read(m_master, buf, sizeof buf);
            if (n > 0) {
                if (!m_dataMode) {
                    HandleCommandBytes(buf, static_cast<std::size_t>(n));
                } else {
                    m_call.FromHost(buf, static_cast<std::size_t>(n));
                }
            }
        }
        // This is checked every round, so a time-out with no input still ends the call.
        if (m_dataMode && m_call.EscapeDue(SlirpCall::Clock::now())) {
            // The escape: the call drops and the module takes commands again.
            m_dataMode = false;
            m_call.Stop();
            m_line.clear();
            Reply("NO CARRIER", "3");
        }
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = read(slirpFd, buf, sizeof buf);
            if (n > 0)
                WriteAll(m_master, buf, static_cast<std::size_t>(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                m_call.Stop();
        }
        // A master with no slave holder reports POLLHUP at once on every poll. The 20 ms wait on
        // the stop pipe paces the loop and still ends it promptly on a stop.
        if (fds[1].revents & POLLHUP) {
            // Nobody holds the program's end: wait for it without spinning.
            pollfd p{m_stopPipe[0], POLLIN, 0};
            if (poll(&p, 1, 20) > 0)
                return;
        }
    }
}

} // namespace ulv::sim
