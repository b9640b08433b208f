// The IP-stack commands of the simulated module, in the two dialects: the
// UMTS/HSPA family's (AT+JICSGP=1,1,..., AT+JIACT=1, AT+JIOPEN=1,0,...,
// AT+JISEND=0, AT+JIRD, "+JIURC:" notifications) and the GSM family's
// (AT+JIMODE, AT+JIREGAPP, AT+JILOCIP, AT+JIHEAD, AT+JIDNSIP, AT+JISACK,
// "+IPD<n>:" pushes). AT+JIOPEN opens a real socket (see IpStack).

#include "sim/ModemEngine.h"

#include <charconv>

namespace ulv::sim {

namespace {

using Reply = ModemEngine::Reply;
using Command = ModemEngine::Command;
using Op = Command::Op;

// Each table entry's mask names the models that accept it; +JIRD and the GSM-only setup commands
// reach only one of the two groups.
constexpr unsigned kGsm = ModelBit(Model::Tz) | ModelBit(Model::P);
constexpr unsigned kUmts = ModelBit(Model::Rx70) | ModelBit(Model::Rx50) | ModelBit(Model::Kv);
constexpr unsigned kAll = kGsm | kUmts;

// The address the module gets from the network.
constexpr const char* kLocalAddress = "10.1.2.3";
// Most bytes one read or one push carries.
constexpr std::size_t kReadSize = 1500;
// A GSM +IPD push carries at most kPushSize bytes; UMTS reads and recv pushes carry at most
// kReadSize.
constexpr std::size_t kPushSize = 1460;

// A default Reply with no lines; Err differs from it only in its final result.
Reply Ok()
{
    return {};
}

Reply Err()
{
    Reply r;
    r.final = Reply::Final::Error;
    return r;
}

// All the lines go in a single block of the reply.
Reply Lines(std::vector<std::string> lines)
{
    Reply r;
    r.blocks.push_back(std::move(lines));
    return r;
}

// from_chars accepts a leading '-' but no '+', no spaces and no trailing text: "-1" parses, while
// " 1" and "12a" do not.
bool ToInt(const std::string& s, int& out)
{
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Puts CR LF on both sides, the framing of every line queued in m_afterReply here.
std::string Framed(const std::string& text)
{
    return "\r\n" + text + "\r\n";
}

} // namespace

// Every IP command goes to IpCommand, which tells them apart by c.name; the static table is built
// once.
const std::vector<ModemEngine::Entry>& ModemEngine::IpTable()
{
    using E = ModemEngine;
    static const std::vector<Entry> table = {
        {"+JICSGP", &E::IpCommand, kAll},
        {"+JIACT", &E::IpCommand, kAll},
        {"+JIDEACT", &E::IpCommand, kAll},
        {"+JIOPEN", &E::IpCommand, kAll},
        {"+JISEND", &E::IpCommand, kAll},
        {"+JIRD", &E::IpCommand, kUmts},
        {"+JICLOSE", &E::IpCommand, kAll},
        {"+JIMODE", &E::IpCommand, kGsm},
        {"+JIREGAPP", &E::IpCommand, kGsm},
        {"+JILOCIP", &E::IpCommand, kGsm},
        {"+JIHEAD", &E::IpCommand, kGsm},
        {"+JIDNSIP", &E::IpCommand, kGsm},
        {"+JISACK", &E::IpCommand, kGsm},
    };
    return table;
}

IpStack& ModemEngine::Ip()
{
    // The stack is made on first use. Its callbacks run on the socket thread and only post work
    // through m_post, so IpArrived and IpClosed run in the engine's turn. Nothing is posted while
    // m_post is empty.
    if (!m_ip) {
        m_ip = std::make_shared<IpStack>();
        // The socket's thread reports through the carrier, which takes its
        // lock before it calls back into the engine.
        m_ip->SetCallbacks({
            [this](std::size_t) {
                if (m_post)
                    m_post([](ModemEngine& e) { return e.IpArrived(); });
            },
            [this] {
                if (m_post)
                    m_post([](ModemEngine& e) { return e.IpClosed(); });
            },
        });
    }
    return *m_ip;
}

void ModemEngine::ShutdownIp()
{
    // Unlike Ip(), this never creates a stack that was not used.
    if (m_ip)
        m_ip->Shutdown();
}

void ModemEngine::MapAddress(const std::string& address, int port, int loopbackPort)
{
    Ip().MapAddress(address, port, loopbackPort);
}

// The APN stays, but the flags are cleared, so a GSM module needs AT+JIREGAPP again before its
// next AT+JIACT.
void ModemEngine::DropDataContext()
{
    Ip().Close();
    m_ipState.context = false;
    m_ipState.regApp = false;
    m_ipState.noticePending = false;
    m_ipState.shortPending = false;
}

// The family decides both where each parameter sits and what shape the results take.
ModemEngine::Reply ModemEngine::IpCommand(const Command& c)
{
    const bool umts = m_family == Family::Umts;
    const std::vector<std::string>& p = c.params;
    if (c.name == "+JICSGP") {
        if (c.op == Op::Read)
            return Lines({"+JICSGP: 1"});
        // UMTS: 1,1,"apn","user","password",auth; GSM: 1,"apn"[,"user","password",auth].
        const std::size_t apnAt = umts ? 2 : 1;
        // p[0] must be 1 and the APN must be there, so a GSM AT+JICSGP=1 with no APN is refused.
        if (c.op != Op::Set || p.size() <= apnAt || p[0] != "1")
            return Err();
        m_ipState.apn = p[apnAt];
        return Ok();
    }
    // These three only check for a single 0 or 1 and keep nothing.
    if (c.name == "+JIMODE" || c.name == "+JIHEAD" || c.name == "+JIDNSIP")
        return c.op == Op::Set && p.size() == 1 && (p[0] == "0" || p[0] == "1") ? Ok() : Err();
    if (c.name == "+JIREGAPP") {
        // Registration needs an APN from AT+JICSGP first, and regApp is what lets the GSM AT+JIACT
        // through.
        if (m_ipState.apn.empty())
            return Err();
        m_ipState.regApp = true;
        return Ok();
    }
    if (c.name == "+JIACT") {
        if (c.op == Op::Read) {
            return Lines({"+JIACT: 1," + std::string(m_ipState.context ? "1" : "0") + ",1,\""
                + (m_ipState.context ? kLocalAddress : "0.0.0.0") + "\""});
        }
        // Activation needs a ready SIM, an APN, and a CREG state of 1 or 5.
        if (m_state.sim != SimState::Ready || m_ipState.apn.empty() || !(m_state.cregStat == 1 || m_state.cregStat == 5))
            return Err();
        if (!umts && !m_ipState.regApp)
            return Err();
        m_ipState.context = true;
        return Ok();
    }
    if (c.name == "+JILOCIP") {
        // A bare line, no result code.
        if (!m_ipState.context)
            return Err();
        Reply r = Lines({kLocalAddress});
        // The address line comes with no OK after it.
        r.final = Reply::Final::None;
        return r;
    }
    if (c.name == "+JIDEACT") {
        // The GSM family deactivates with the bare command only.
        if (!umts && c.op != Op::Exec)
            return Err();
        // A UMTS AT+JIDEACT=v stores v, 0 or 1, before dropping; its other forms drop without
        // storing anything.
        if (c.op == Op::Set) {
            int v = 0;
            if (!ToInt(p.empty() ? std::string() : p[0], v) || v < 0 || v > 1)
                return Err();
            m_state.jideact = v;
        }
        DropDataContext();
        return Ok();
    }
    if (c.name == "+JIOPEN") {
        // UMTS: 1,0,"TCP","address",port,0,mode; GSM: "TCP","address","port".
        std::size_t at = umts ? 2 : 0;
        int port = 0;
        // UMTS 1,0,"TCP","h",80 puts the protocol at p[2], the host at p[3] and the port at p[4].
        // GSM "TCP","h","80" uses p[0] to p[2], and the port text is still parsed as a number.
        if (c.op != Op::Set || p.size() < at + 3 || !ToInt(p[at + 2], port))
            return Err();
        const std::string protocol = p[at];
        if (protocol != "TCP" && protocol != "UDP")
            return Err();
        if (!m_ipState.context)
            return Err();
        if (umts) {
            int mode = 1;
            // accessMode changes only when a seventh parameter parses: 0 keeps it at 0, and any
            // other number makes it 1.
            if (p.size() >= 7 && ToInt(p[6], mode))
                m_ipState.accessMode = mode == 0 ? 0 : 1;
        }
        // A GSM module with a socket already open answers OK and ALREADY CONNECT without opening
        // another.
        if (Ip().IsOpen() && !umts) {
            m_afterReply.push_back(Framed("ALREADY CONNECT"));
            return Ok();
        }
        const bool opened = Ip().Open(protocol == "TCP", p[at + 1], port);
        // Flags left by an earlier connection are cleared, so its pending notice or short read
        // cannot reach the new one.
        m_ipState.noticePending = false;
        m_ipState.shortPending = false;
        // The outcome goes out after the OK, as its own framed line.
        m_afterReply.push_back(Framed(umts ? (opened ? "+JIOPEN: 0,0" : "+JIOPEN: 0,1")
                                           : (opened ? "CONNECT OK" : "CONNECT FAIL")));
        return Ok();
    }
    if (c.name == "+JISEND") {
        if (umts && c.op == Op::Set && p.size() == 2) {
            const std::size_t sent = Ip().SentTotal(), pending = Ip().Unacknowledged();
            // sent 100 with 30 pending gives +JISEND: 100,70,30; min keeps the middle count from
            // dropping below 0 when pending exceeds sent.
            return Lines({"+JISEND: " + std::to_string(sent) + "," + std::to_string(sent - std::min(sent, pending)) + ","
                + std::to_string(pending)});
        }
        // The data form is AT+JISEND=0 on UMTS and the bare command on GSM, and it needs an open
        // socket.
        if ((umts && !(c.op == Op::Set && p.size() == 1 && p[0] == "0")) || (!umts && c.op != Op::Exec))
            return Err();
        if (!Ip().IsOpen())
            return Err();
        m_bodyIp = true;
        Reply r;
        // Answers with a prompt instead of OK, with m_bodyIp set for the body that follows.
        r.final = Reply::Final::Prompt;
        return r;
    }
    if (c.name == "+JISACK") {
        const std::size_t sent = Ip().SentTotal(), pending = Ip().Unacknowledged();
        return Lines({"+JISACK: " + std::to_string(sent) + "," + std::to_string(sent - std::min(sent, pending)) + ","
            + std::to_string(pending)});
    }
    if (c.name == "+JIRD") {
        int max = int(kReadSize);
        // The length is optional, must be at least 1, and is cut to kReadSize: AT+JIRD=0,4000
        // reads at most 1500 bytes.
        if (c.op != Op::Set || p.empty() || p[0] != "0" || (p.size() > 1 && (!ToInt(p[1], max) || max < 1)))
            return Err();
        // Set by ShortDataThenClose: the read returns the announced count with the shorter data,
        // and the closed notice follows.
        if (m_ipState.shortPending) {
            // The read breaks off: no final result, the close notice instead.
            m_ipState.shortPending = false;
            m_ipState.noticePending = false;
            Reply r = Lines({"+JIRD: " + std::to_string(m_ipState.shortAnnounced), m_ipState.shortData});
            r.final = Reply::Final::None;
            m_afterReply.push_back(Framed("+JIURC: \"closed\",0"));
            return r;
        }
        const std::string data = Ip().Read(std::min<std::size_t>(std::size_t(max), kReadSize));
        m_ipState.noticePending = false;
        // Data left over sets the notice again and queues another recv after the reply, so the
        // host reads again.
        if (Ip().Buffered() > 0) {
            m_ipState.noticePending = true;
            m_afterReply.push_back(Framed("+JIURC: \"recv\",0"));
        }
        return Lines({"+JIRD: " + std::to_string(data.size()), data});
    }
    if (c.name == "+JICLOSE") {
        if ((umts && !(c.op == Op::Set && p.size() == 1 && p[0] == "0")) || (!umts && c.op != Op::Exec))
            return Err();
        Ip().Close();
        return Ok();
    }
    return Err();
}

// The send result becomes a framed SEND OK or SEND FAIL line.
std::string ModemEngine::FinishIpBody(const std::string& body)
{
    return Framed(Ip().Send(body) ? "SEND OK" : "SEND FAIL");
}

// GSM and UMTS access mode 1 push out all buffered data in chunks; 3000 bytes on GSM give
// +IPD1460, +IPD1460 and +IPD80. Access mode 0 sends one recv notice, and no other until
// noticePending is cleared, as AT+JIRD does.
std::vector<Emission> ModemEngine::IpArrived()
{
    std::vector<Emission> out;
    if (m_family == Family::Gsm) {
        while (Ip().Buffered() > 0) {
            const std::string data = Ip().Read(kPushSize);
            out.push_back({"\r\n+IPD" + std::to_string(data.size()) + ":" + data, 0, false});
        }
    } else if (m_ipState.accessMode == 1) {
        while (Ip().Buffered() > 0) {
            const std::string data = Ip().Read(kReadSize);
            out.push_back({"\r\n+JIURC: \"recv\",0," + std::to_string(data.size()) + "\r\n" + data + "\r\n", 0, false});
        }
    } else if (!m_ipState.noticePending && Ip().Buffered() > 0) {
        m_ipState.noticePending = true;
        for (auto& e : Unsolicited("+JIURC: \"recv\",0"))
            out.push_back(std::move(e));
    }
    return out;
}

std::string ModemEngine::ShortDataThenClose(std::size_t announced, const std::string& data, std::vector<Emission>& out)
{
    // Announces more bytes than it delivers, then closes. The count must be above the data's
    // length and at most kReadSize: 100 works for hello, but 5 does not.
    if (!Ip().IsOpen())
        return "error no connection is open";
    if (data.size() >= announced || announced > kReadSize)
        return "error the count must be above the data's length and at most " + std::to_string(kReadSize);
    // The socket is closed before any notice is built.
    Ip().Close();
    const std::string count = std::to_string(announced);
    if (m_family == Family::Gsm) {
        out.push_back({"\r\n+IPD" + count + ":" + data, 0, false});
    } else if (m_ipState.accessMode == 1) {
        out.push_back({"\r\n+JIURC: \"recv\",0," + count + "\r\n" + data + "\r\n", 0, false});
    } else {
        // In access mode 0 the short data waits for the next AT+JIRD, which sends the closed
        // notice itself, so this path returns without IpClosed.
        m_ipState.shortAnnounced = announced;
        m_ipState.shortData = data;
        m_ipState.shortPending = true;
        m_ipState.noticePending = true;
        out = Unsolicited("+JIURC: \"recv\",0");
        return "ok the next AT+JIRD reads " + std::to_string(data.size()) + " of " + count + " bytes, then the close";
    }
    for (auto& e : IpClosed())
        out.push_back(std::move(e));
    return "ok sent " + std::to_string(data.size()) + " of " + count + " bytes, then the close";
}

// The close notice for each family, sent both for a socket close and after short data.
std::vector<Emission> ModemEngine::IpClosed()
{
    return Unsolicited(m_family == Family::Gsm ? "CLOSED" : "+JIURC: \"closed\",0");
}

} // namespace ulv::sim
