/*
 * Turns one-line text commands into acts of the simulated module, and serves them over a Unix
 * stream socket. ControlSocket's thread polls an eventfd for shutdown, the listening socket and
 * each client, cuts each client's bytes into newline-ended lines and sends back one line per
 * command from its handler. SimModule::Control trims a line, asks the module thread for PPP peer
 * steps, sets the line's pace, stall, dial echo and IPCP wait itself, and hands every other
 * command to RunCommand on the ModemEngine inside WithEmit. The answers built here start with ok
 * or error.
 */
#include "sim/SimControl.h"

#include "sim/SimModule.h"
#include "sim/SimText.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace ulv::sim {

// Each line's first word is a command's name: help lists exactly those first words, so a command
// appears in help only through its line here.
const char kControlHelp[] = "ring NUMBER       a call comes in from NUMBER (RING, and +CLIP after AT+CLIP=1)\n"
                            "hangup            the far end ends the call (NO CARRIER)\n"
                            "sms NUMBER TEXT   a text message from NUMBER arrives (+CMTI as AT+CNMI says)\n"
                            "pdu HEX           an SMS-DELIVER PDU (with its SMSC part) arrives the same way\n"
                            "rawpdu TEXT       a message stored as exactly this PDU text arrives, decodable or not\n"
                            "signal RSSI [BER] AT+CSQ's values from now on (RSSI 0-31 or 99, BER 0-7 or 99)\n"
                            "reg STAT [GPRS]   the registration states (0-5; GPRS as STAT when left out)\n"
                            "shortclose N TEXT the far end's data fall short: N bytes announced, TEXT sent, then the close\n"
                            "unplug            the module vanishes: its terminal hangs up\n"
                            "pppend            the network ends the PPP data call (LCP Terminate-Request, then NO CARRIER)\n"
                            "pppreneg          the network renegotiates LCP on the up PPP link (slirp's request again)\n"
                            "pppipcp           the network renegotiates IPCP alone on the up PPP link\n"
                            "ipcpend           the network ends IPCP on the up PPP link (IPCP Terminate-Request)\n"
                            "pppdrop           the network drops the PPP data call: NO CARRIER and +CGEV: NW DEACT in one write\n"
                            "pppsplit          the network drops the PPP data call: NO CARRIER in two writes, 0.3 s apart\n"
                            "pppcut            the network drops the PPP data call mid-frame: half a frame, +CGEV: NW DEACT, NO CARRIER\n"
                            "pace BAUD         data mode's bytes one a write at BAUD (10 bits a byte; 50-4000000, 0 off); command replies unpaced\n"
                            "stall HEX MS      at a pace: once the data call's bytes end with HEX (1-16 bytes), the next waits MS (1-60000) longer, once\n"
                            "ipcpwait SECONDS  each data call's IPCP requests Nak'd with placeholders for SECONDS (0-60) after the first\n"
                            "dialecho HEX|off  each data call: an LCP Echo-Request carrying HEX (1-64 bytes, raw) after the host's first IPCP request\n"
                            "help              the commands\n";

namespace {

// The longest text a single message carries in each alphabet.
constexpr std::size_t kMaxSeptets = 160;
// 70 UCS-2 characters take 140 bytes, the same room as 160 seven-bit septets.
constexpr std::size_t kMaxUcs2 = 70;
constexpr int kMaxTpdu = 164;

// The whole string must be the number: "12x", "" and "+5" fail, while "-3" parses and is left to
// the callers' range checks.
bool Int(std::string_view s, int& out)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// 1 to 20 characters of digits, * and #, with + allowed only first and never alone: "+4930"
// passes, "49+30" and "+" do not.
bool CallingNumber(std::string_view number)
{
    if (number.empty() || number.size() > 20 || number == "+")
        return false;
    for (std::size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || (c == '+' && i == 0)))
            return false;
    }
    return true;
}

// The first word and the rest after the spaces that follow it.
std::pair<std::string_view, std::string_view> Word(std::string_view s)
{
    // With no space, end is the whole length and rest is empty; "sms 123  hi" gives "sms" and "123
    // hi". Leading spaces of s are not skipped.
    const std::size_t end = std::min(s.find(' '), s.size());
    std::string_view rest = s.substr(end);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    return {s.substr(0, end), rest};
}

std::string Delivered(ModemEngine& e, SmsMessage message, std::vector<Emission>& out)
{
    const ModemState& s = e.State();
    // Nothing arrives without a ready SIM and a powered radio registered at home (1) or roaming
    // (5); the caller gets the reason as an error.
    if (s.sim != SimState::Ready)
        return "error no SIM ready: nothing arrives";
    if (s.fun != 1 || !(s.cregStat == 1 || s.cregStat == 5))
        return "error not registered: nothing arrives";
    message.status = 0;
    // With the second AT+CNMI value at 2 the message is shown straight away as +CMT, so no store
    // index is reported.
    if (s.cnmi[1] == 2) {
        e.StoreSms(std::move(message), true, out);
        return "ok shown as +CMT";
    }
    // A negative index from StoreSms means the store had no free slot.
    const int index = e.StoreSms(std::move(message), true, out);
    return index < 0 ? "error the message store is full" : "ok stored at " + std::to_string(index);
}

std::string RunCommand(ModemEngine& e, std::string_view line, std::vector<Emission>& out)
{
    auto [command, rest] = Word(line);
    ModemState& s = e.State();
    // help walks kControlHelp line by line, taking each line's first word, and answers "ok ring
    // hangup sms ..." on one line.
    if (command == "help") {
        std::string list = "ok";
        for (std::string_view help = kControlHelp; !help.empty();) {
            list += " " + std::string(Word(help).first);
            const std::size_t next = help.find('\n');
            help.remove_prefix(next == std::string_view::npos ? help.size() : next + 1);
        }
        return list;
    }
    if (command == "ring") {
        if (!CallingNumber(rest))
            return "error ring wants a number (digits, * and #, a leading +)";
        if (s.fun != 1 || !(s.cregStat == 1 || s.cregStat == 5))
            return "error not registered: no call reaches the module";
        if (!s.calls.empty())
            return "error a call is already up";
        out = e.Ring(std::string(rest));
        return "ok ringing";
    }
    if (command == "hangup") {
        if (!rest.empty())
            return "error hangup takes nothing";
        if (s.calls.empty())
            return "error no call";
        out = e.RemoteHangUp();
        return "ok";
    }
    if (command == "sms") {
        auto [number, text] = Word(rest);
        // The sender must pass CallingNumber and hold no * or #; the text is all that follows the
        // spaces after it, inner spaces kept.
        if (!CallingNumber(number) || number.find_first_of("*#") != std::string_view::npos)
            return "error sms wants a number and the text";
        SmsMessage m;
        m.address = std::string(number);
        m.text = Utf8ToUtf16(text);
        // A text that fits the GSM seven-bit alphabet is measured in septets after ToGsm7,
        // otherwise in UTF-16 units, and is coded with DCS 0 or 8 to match.
        const bool gsm = FitsGsm7(m.text);
        if (gsm ? ToGsm7(m.text).size() > kMaxSeptets : m.text.size() > kMaxUcs2)
            return "error the text is longer than one message";
        m.dcs = gsm ? 0 : 8;
        m.timestamp = e.ModuleTime();
        m.sca = s.sca;
        return Delivered(e, std::move(m), out);
    }
    if (command == "pdu") {
        std::string why;
        // The length is checked before decoding, so a PDU whose length is 0, negative or over
        // kMaxTpdu is refused as not a PDU with no reason given.
        const int length = SmsTpduLength(rest);
        auto m = length > 0 && length <= kMaxTpdu ? DecodeSmsPdu(rest, &why) : std::nullopt;
        if (!m)
            return "error not a PDU" + (why.empty() ? std::string() : ": " + why);
        if (!m->IsReceived())
            return "error not an SMS-DELIVER";
        return Delivered(e, std::move(*m), out);
    }
    if (command == "rawpdu") {
        // What a module shows when its store holds a PDU that a line error or
        // a faulty centre has broken: the reads carry the text as it is.
        if (rest.empty() || rest.find_first_of("\r\n") != std::string_view::npos)
            return "error rawpdu wants the PDU text on one line";
        SmsMessage m;
        m.pdu = std::string(rest);
        m.timestamp = e.ModuleTime();
        m.sca = s.sca;
        return Delivered(e, std::move(m), out);
    }
    if (command == "signal") {
        auto [rssiText, berText] = Word(rest);
        int rssi = 0, ber = s.ber;
        if (!Int(rssiText, rssi) || (rssi > 31 && rssi != 99) || rssi < 0
            || (!berText.empty() && (!Int(berText, ber) || (ber > 7 && ber != 99) || ber < 0)))
            return "error signal wants RSSI 0-31 or 99 and BER 0-7 or 99";
        s.rssi = rssi;
        s.ber = ber;
        return "ok";
    }
    if (command == "reg") {
        auto [statText, gprsText] = Word(rest);
        int stat = 0, gprs = 0;
        if (!Int(statText, stat) || stat < 0 || stat > 5 || (!gprsText.empty() && (!Int(gprsText, gprs) || gprs < 0 || gprs > 5)))
            return "error reg wants STAT 0-5 and GPRS 0-5";
        if (gprsText.empty())
            gprs = stat;
        // With the radio off or the operator deregistered (COPS mode 2), the states are only saved
        // and the engine is not told now.
        if (s.fun != 1 || s.copsMode == 2) {
            s.savedCregStat = stat;
            s.savedCgregStat = gprs;
            return "ok when the radio is back";
        }
        out = e.SetRegistration(stat, gprs);
        return "ok";
    }
    if (command == "shortclose") {
        auto [countText, text] = Word(rest);
        int count = 0;
        if (!Int(countText, count) || count < 1 || text.empty())
            return "error shortclose wants a count and the text";
        return e.ShortDataThenClose(std::size_t(count), std::string(text), out);
    }
    if (command == "unplug") {
        if (!rest.empty())
            return "error unplug takes nothing";
        // An emission with no bytes and the hang-up flag: the module drops its terminal once it is
        // due.
        out.push_back({{}, 0, true});
        return "ok";
    }
    return "error unknown command (help lists them)";
}

} // namespace

// Runs one control line and returns its one-line answer. Commands that act on the line or the data
// call are settled here under the module's mutex; the engine's own commands go through WithEmit so
// their emissions are scheduled like any other output.
std::string SimModule::Control(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    // The data call is the module thread's own: asked for, not run here.
    static const std::pair<std::string_view, PeerPpp> kPeerSteps[] = {{"pppend", PeerPpp::End},
        {"pppreneg", PeerPpp::RenegotiateLcp}, {"pppipcp", PeerPpp::RenegotiateIpcp}, {"ipcpend", PeerPpp::EndIpcp},
        {"pppdrop", PeerPpp::Drop}, {"pppsplit", PeerPpp::SplitNoCarrier}, {"pppcut", PeerPpp::CutFrame}};
    // The PPP steps take no argument; PlayPeer only records the step under the mutex and wakes the
    // module thread, or answers an error when no data call is up.
    const auto [command, rest] = Word(line);
    for (const auto& [name, step] : kPeerSteps) {
        if (command == name)
            return rest.empty() ? PlayPeer(step) : "error " + std::string(name) + " takes nothing";
    }
    // The line's, not the engine's: it holds with or without a call.
    if (command == "pace") {
        int baud = 0;
        // 0 turns pacing off; any other value must lie within kMinPaceBaud and kMaxPaceBaud.
        if (!Int(rest, baud) || (baud != 0 && (baud < kMinPaceBaud || baud > kMaxPaceBaud)))
            return "error pace takes a baud rate from " + std::to_string(kMinPaceBaud) + " to "
                + std::to_string(kMaxPaceBaud) + ", or 0 for no pacing";
        if (!SetPace(baud))
            return "error the module is unplugged";
        if (baud == 0)
            return "ok no pacing";
        char period[32];
        // A byte takes 10 bit times, so the period in ms is 10000 / baud: at 9600 baud that is
        // 1.0417, printed by %.3g as "1.04".
        std::snprintf(period, sizeof period, "%.3g", 10000.0 / baud);
        return std::string("ok a byte every ") + period + " ms";
    }
    if (command == "stall") {
        const auto [hex, ms] = Word(rest);
        const std::optional<std::string> after = FromHex(hex);
        int hold = 0;
        if (!after || after->empty() || after->size() > kMaxStallBytes || !Int(ms, hold) || hold < 1 || hold > kMaxStallMs)
            return "error stall takes the bytes as hex (1 to " + std::to_string(kMaxStallBytes)
                + ") and the milliseconds (1 to " + std::to_string(kMaxStallMs) + ")";
        {
            // m_paceBaud is the module thread's too, so it is read under the mutex; a stall only
            // makes sense when every paced byte is its own write.
            std::lock_guard lock(m_mutex);
            if (m_paceBaud == 0)
                return "error stall needs a pace: every byte its own write";
        }
        if (!SetStall(*after, std::chrono::milliseconds(hold)))
            return "error the module is unplugged";
        return "ok the line stalls " + std::to_string(hold) + " ms after those bytes";
    }
    if (command == "dialecho") {
        // "off" becomes the empty string, which SetDialEcho keeps as no echo; any other argument
        // must be 1 to kMaxDialEchoBytes bytes of hex.
        const std::optional<std::string> data = rest == "off" ? std::optional<std::string>("") : FromHex(rest);
        if (!data || (rest != "off" && (data->empty() || data->size() > kMaxDialEchoBytes)))
            return "error dialecho takes the echo's data as hex (1 to " + std::to_string(kMaxDialEchoBytes)
                + " bytes), or off";
        if (!SetDialEcho(*data))
            return "error the module is unplugged";
        return data->empty() ? "ok no echo in the dial" : "ok each data call's dial gets the echo";
    }
    if (command == "ipcpwait") {
        int seconds = 0;
        if (!Int(rest, seconds) || seconds < 0 || seconds > kMaxIpcpWaitS)
            return "error ipcpwait takes the seconds (0 to " + std::to_string(kMaxIpcpWaitS) + ")";
        if (!SetIpcpWait(seconds))
            return "error the module is unplugged";
        if (seconds == 0)
            return "ok IPCP goes through to slirp at once";
        return "ok each data call's IPCP requests are Nak'd for " + std::to_string(seconds) + " s after the first";
    }
    // Stays the answer when WithEmit returns without running the lambda, which it does once the
    // module's terminal is closed while its thread is still joinable.
    std::string answer = "error the module is unplugged";
    WithEmit([&](ModemEngine& e) {
        std::vector<Emission> out;
        answer = RunCommand(e, line, out);
        return out;
    });
    return answer;
}

ControlSocket::ControlSocket(Handler handler)
    : m_handler(std::move(handler))
{
}

// The thread is woken through the eventfd and joined before any descriptor closes, so it never
// polls a closed one; the socket file is removed with the listener.
ControlSocket::~ControlSocket()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    for (Client& c : m_clients)
        ::close(c.fd);
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(m_path.c_str());
    }
    if (m_wake >= 0)
        ::close(m_wake);
}

bool ControlSocket::Start(const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return fail("control path empty or longer than " + std::to_string(sizeof address.sun_path - 1) + " bytes");
    std::memcpy(address.sun_path, path.data(), path.size());
    struct stat st {};
    // An existing socket file is taken as stale and removed so bind can succeed; any other kind of
    // file is left alone and Start fails.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(path + " exists and is not a socket");
        ::unlink(path.c_str()); // left by a module that was killed
    }
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 4) != 0) {
        const std::string why = path + ": " + std::strerror(errno);
        ::close(m_listen);
        m_listen = -1;
        return fail(why);
    }
    m_path = path;
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return fail(std::string("eventfd: ") + std::strerror(errno));
    m_thread = std::thread([this] { Run(); });
    return true;
}

void ControlSocket::Run()
{
    for (;;) {
        // Rebuilt every round because clients come and go: index 0 is the wake eventfd, 1 the
        // listener, and from 2 on the clients in m_clients order.
        std::vector<pollfd> fds = {{m_wake, POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const Client& c : m_clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any write to the eventfd, which in this file only the destructor makes, stops the thread
        // before more clients are served.
        if (fds[0].revents & POLLIN)
            return;
        // Clients first: the indexes in fds follow m_clients as it was.
        for (std::size_t i = m_clients.size(); i-- > 0;) {
            // Counting down lets a client be erased without moving the ones still to visit, whose
            // fds index is i + 2.
            if (fds[i + 2].revents != 0 && !Serve(m_clients[i])) {
                ::close(m_clients[i].fd);
                m_clients.erase(m_clients.begin() + std::ptrdiff_t(i));
            }
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
                continue;
            if (m_clients.size() >= kMaxClients) {
                const char busy[] = "error too many control connections\n";
                [[maybe_unused]] auto n = ::send(fd, busy, sizeof busy - 1, MSG_NOSIGNAL);
                ::close(fd);
                continue;
            }
            m_clients.push_back({fd, {}, false});
        }
    }
}

// Reads at most 1024 bytes per call and returns false when the client should be dropped: it
// closed, recv failed, or an answer could not be sent whole.
bool ControlSocket::Serve(Client& client)
{
    char buffer[1024];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0)
        return false;
    auto answer = [&](std::string text) {
        text += '\n';
        // Answers are short; a client that reads none of them is dropped
        // rather than let block the control.
        return ::send(client.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(text.size());
    };
    // Bytes gather in client.line across calls until a newline; a line longer than kMaxLine is
    // dropped and the rest of it skipped up to its newline.
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c != '\n') {
            if (client.skipping)
                continue;
            if (client.line.size() >= kMaxLine) {
                client.skipping = true;
                client.line.clear();
                continue;
            }
            client.line.push_back(c);
            continue;
        }
        if (std::exchange(client.skipping, false)) {
            if (!answer("error line longer than " + std::to_string(kMaxLine) + " bytes"))
                return false;
            continue;
        }
        const std::string line = std::exchange(client.line, {});
        // Lines of only spaces and CRs, such as the CR of a CRLF line ending, get no answer at
        // all.
        if (line.find_first_not_of(" \r") == std::string::npos)
            continue;
        if (!answer(m_handler(line)))
            return false;
    }
    return true;
}

} // namespace ulv::sim
