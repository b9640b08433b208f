#include "sim/SlirpCall.h"

#include "sim/PtyIo.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ulv::sim {

std::string MakeSlirpHome(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    return ::mkdtemp(home.data()) ? home : std::string();
}

std::string SlirpCall::InstalledProgram()
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/slirp-fullbolt";
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

SlirpCall::SlirpCall(SlirpSetup setup)
    : m_setup(std::move(setup))
{
    if (m_setup.program.empty())
        m_setup.program = InstalledProgram();
}

SlirpCall::~SlirpCall()
{
    Stop();
}

bool SlirpCall::Start()
{
    Stop();
    m_plus = 0;
    m_plusAt.reset();
    // Data mode begins now: the silence before an escape counts from here.
    m_lastData = Clock::now();
    if (m_setup.program.empty())
        return false;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    MakeRaw(slave);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, slave, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    env.push_back("HOME=" + m_setup.home);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv = {m_setup.program, "ppp"};
    argv.insert(argv.end(), m_setup.args.begin(), m_setup.args.end());
    std::vector<char*> argp;
    for (auto& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    // slirp starts with nothing blocked and every signal at its default,
    // whatever the spawning thread blocks (a program that waits for its own
    // SIGTERM blocks it): otherwise the SIGTERM that ends slirp never arrives.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, m_setup.program.c_str(), &actions, &attr, argp.data(), envp.data()) == 0;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    if (!spawned) {
        close(master);
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    m_fd = master;
    m_pid = pid;
    return true;
}

void SlirpCall::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Bounded: a slirp that does not end on SIGTERM within two seconds
        // is killed, so the module always answers again after the call drops.
        // Without a process descriptor to wait on, it is killed at once.
        const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
        bool ended = false;
        if (pidFd >= 0) {
            pollfd p{pidFd, POLLIN, 0};
            ended = poll(&p, 1, 2000) > 0;
            close(pidFd);
        }
        if (!ended)
            kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

void SlirpCall::FromHost(const char* data, std::size_t n)
{
    const Clock::time_point now = Clock::now();
    const bool allPlus = n > 0 && std::all_of(data, data + n, [](char c) { return c == '+'; });
    if (allPlus && !m_plusAt && (m_plus > 0 || now - m_lastData >= kGuardTime) && m_plus + int(n) <= 3) {
        m_plus += static_cast<int>(n);
        if (m_plus == 3)
            m_plusAt = now;
        return;
    }
    // Not the escape: the '+' held back were data.
    if (m_plus > 0 && m_fd >= 0)
        WriteAll(m_fd, "+++", static_cast<std::size_t>(m_plus));
    m_plus = 0;
    m_plusAt.reset();
    m_lastData = now;
    if (m_fd >= 0)
        WriteAll(m_fd, data, n);
}

std::optional<SlirpCall::Clock::time_point> SlirpCall::EscapeAt() const
{
    if (!m_plusAt)
        return std::nullopt;
    return *m_plusAt + kGuardTime;
}

bool SlirpCall::EscapeDue(Clock::time_point now)
{
    if (!m_plusAt || now < *m_plusAt + kGuardTime)
        return false;
    m_plusAt.reset();
    m_plus = 0;
    return true;
}

namespace {

std::uint16_t Fcs16(const std::string& bytes)
{
    std::uint16_t fcs = 0xFFFF;
    for (unsigned char b : bytes) {
        fcs ^= b;
        for (int i = 0; i < 8; ++i)
            fcs = (fcs & 1) ? static_cast<std::uint16_t>((fcs >> 1) ^ 0x8408) : static_cast<std::uint16_t>(fcs >> 1);
    }
    return static_cast<std::uint16_t>(~fcs);
}

} // namespace

std::string SlirpCall::PeerTerminateRequest()
{
    // Address, control, LCP, code 5, an identifier, length 4; FCS low byte
    // first; every control byte escaped, as LCP goes out before it is open.
    std::string frame = {'\xFF', '\x03', '\xC0', '\x21', '\x05', static_cast<char>(0x70 + (m_terminateId++ & 0x0F)),
        '\x00', '\x04'};
    const std::uint16_t fcs = Fcs16(frame);
    frame += static_cast<char>(fcs & 0xFF);
    frame += static_cast<char>(fcs >> 8);
    std::string wire = "\x7E";
    for (const char c : frame) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7E || b == 0x7D) {
            wire += '\x7D';
            wire += static_cast<char>(b ^ 0x20);
        } else {
            wire += c;
        }
    }
    wire += '\x7E';
    // What slirp sends after this is no longer heard: the network has let go.
    if (m_fd >= 0)
        Stop();
    return wire;
}

} // namespace ulv::sim
