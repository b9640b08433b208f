/*
 * Runs the AT-command scripts of the module connection page: a full start-up sequence and three
 * narrower refreshes, one each for module details, registration and SIM identity. Each worker
 * wraps the session and task token in a ScriptRunner and resets its page values to a placeholder.
 * It then runs its steps in order and ends at the first step that fails or at a stop, handing
 * results out through the sink's callbacks. Most replies are read as CR/LF pieces, where piece 1
 * is the echoed command, so the start-up script enables echo before any query. Parsers for the
 * CSQ, COPS, CREG/CGREG, IPR and ICCID replies are public so the scripts and their tests share
 * them.
 */
#include "pages/module/core/ModuleScripts.h"

#include "core/at/ModemSession.h"
#include "core/at/ScriptedExchange.h"
#include "core/at/CommandQueue.h"
#include "core/at/ReplyChecks.h"
#include "core/at/ReplySplit.h"
#include "core/at/SendAndWait.h"
#include "state/CUlvenscopeApp.h"

#include <QRegularExpression>

namespace ulv {

namespace {

using namespace std::chrono_literals;

// Placeholder each worker shows in its values before the queries replace them, so stale readings
// never remain visible.
const QString kUnknown = QStringLiteral("... ...");
const QString kSimInserted = QStringLiteral("/* Make sure SIM card is inserted */");
const QString kSimUnlocked = QStringLiteral("/* Make sure SIM card is unlocked */");
const QString kCpinNote =
    QStringLiteral("/* Use AT+CPIN? to query the SIM card status : SIM card inserted or not, locked or unlocked */");
const QString kCsqNote = QStringLiteral("/* Use AT+CSQ to query current signal quality */");
const QString kRegNote = QStringLiteral("/* Use AT+CREG? /AT+CGREG? to query the network registration status. */");
const QString kCopsNote = QStringLiteral("/* Use AT+COPS? to query current Network Operator */");
const QString kCimiNote = QStringLiteral("/* Use AT+CIMI to query the IMSI of SIM card */");
const QString kJccidNote = QStringLiteral("/* Use AT+JCCID to query ICCID number of SIM card */");
const QString kAntennaNote = QStringLiteral("/* Make sure the Antenna is connected and the network is normal */ ");

// Sink members may be empty, so every value update goes through this guard.
void SetValue(const ModuleScriptSink& sink, int id, const QString& text)
{
    if (sink.setValue)
        sink.setValue(id, text);
}

// Only these five fields are set; every other ScriptStep field keeps its default, and callers
// change it on the returned copy (error, clearBuffer, anySuccess).
ScriptStep Step(QString command, int timeoutMs, QStringList success, QString note, QString failure)
{
    ScriptStep s;
    s.command = std::move(command);
    s.timeoutMs = timeoutMs;
    s.success = std::move(success);
    s.note = std::move(note);
    s.failure = std::move(failure);
    return s;
}

// Piece n (from 1) of the reply split at CR and LF; empty when there is none.
QString Piece(const QString& reply, int n)
{
    QStringList pieces;
    SplitString(reply, QStringLiteral("\r\n"), pieces);
    // A request past the last piece gives an empty string rather than an index error, so short or
    // truncated replies simply yield empty values.
    return n - 1 < pieces.size() ? pieces[n - 1] : QString();
}

// The SIM status query of both the connection script and the registration
// query; they differ only in the message.
bool CheckSim(const ScriptRunner& runner, const QString& failure)
{
    QString reply;
    const ScriptStep step = Step(QStringLiteral("AT+CPIN?"), 3000, {QStringLiteral("OK")}, kCpinNote, failure);
    // Success only means the module answered OK; the SIM still has to be reported ready. An error
    // reply is split into "no SIM" and "locked" only for the hint note.
    switch (runner.Run(step, reply)) {
    case StepResult::Success:
        if (SimReadyReply(reply))
            return true;
        return runner.Fail(failure);
    case StepResult::Error:
        runner.Note(ReplySaysNoSim(reply) ? kSimInserted : kSimUnlocked);
        return runner.Fail(failure);
    case StepResult::Timeout: return runner.Fail(failure);
    // A stop ends the script without Fail, so a cancelled task shows no failure message.
    case StepResult::Stopped: return false;
    }
    return false;
}

// AT+CSQ up to `attempts` times; the level goes to the title strip.
bool QuerySignal(const ScriptRunner& runner, const ModuleScriptSink& sink, int attempts, std::chrono::milliseconds pause,
    const QString& failure)
{
    // The note is written once, not on every attempt.
    runner.Note(kCsqNote);
    // An OK without a value fails the attempt at once rather than waiting.
    const ScriptStep step = Step(QStringLiteral("AT+CSQ"), 1000, {QStringLiteral("OK")}, {}, {});
    for (int i = 0; i < attempts; ++i) {
        QString reply;
        const StepResult r = runner.Run(step, reply);
        if (r == StepResult::Stopped)
            return false;
        bool ok = false;
        // Only a successful step is parsed; a time-out or error leaves ok false, and the attempt
        // counts as failed.
        const int value = r == StepResult::Success ? ParseSignalQuality(reply, &ok) : 0;
        if (ok) {
            if (sink.setSignalLevel)
                sink.setSignalLevel(GetModuleType(), value);
            return true;
        }
        // A zero pause (RegInfoThread) retries at once; Sleep returns false when the task is
        // stopped during the pause.
        if (pause.count() > 0 && !runner.Sleep(pause))
            return false;
    }
    // Reached only after every attempt failed. For example, AutoInit's 5 attempts at 1 s time-out
    // with 1 s pauses can take about 10 s before this message.
    return runner.Fail(failure);
}

// Stopped is kept apart so callers can return silently. Failed means the step itself did not
// succeed, while NotRegistered means a reply arrived but its state was neither 1 nor 5.
enum class RegQuery { Registered, NotRegistered, Failed, Stopped };

RegQuery QueryRegistration(const ScriptRunner& runner, const ModuleScriptSink& sink, const QString& command,
    const QString& prefix, int valueId, const QString& note)
{
    QString reply;
    // The failure text is empty, so the step reports nothing itself and each caller chooses
    // whether and how to fail.
    const StepResult r = runner.Run(Step(command, 3000, {QStringLiteral("OK"), prefix}, note, {}), reply);
    if (r == StepResult::Stopped)
        return RegQuery::Stopped;
    if (r != StepResult::Success)
        return RegQuery::Failed;
    // For example, "+CREG: 0,5" gives state "5", which shows "Registered" and returns Registered.
    // The display value is updated even when the state is not registered.
    const QString state = RegistrationStateField(reply, prefix);
    SetValue(sink, valueId, RegistrationStateText(state));
    return IsRegisteredState(state) ? RegQuery::Registered : RegQuery::NotRegistered;
}

// AT+COPS?; a reply without an operator name does not count.
bool QueryOperator(const ScriptRunner& runner, const ModuleScriptSink& sink, const QString& failure)
{
    ScriptStep step =
        Step(QStringLiteral("AT+COPS?"), 5000, {QStringLiteral("OK"), QStringLiteral("+COPS:")}, kCopsNote, failure);
    step.error.clear(); // an ERROR is not judged: the step waits for its time-out
    QString reply;
    const StepResult r = runner.Run(step, reply);
    if (r == StepResult::Stopped)
        return false;
    bool ok = false;
    // A reply with no quoted operator name leaves ok false, even though the step succeeded.
    const QString name = r == StepResult::Success ? ParseOperatorName(reply, &ok) : QString();
    if (!ok)
        return runner.Fail(failure);
    SetValue(sink, kValueOperator, name);
    return true;
}

bool QueryIccid(const ScriptRunner& runner, const ModuleScriptSink& sink)
{
    QString reply;
    if (!runner.RunOrFail(Step(QStringLiteral("AT+JCCID"), 3000, {QStringLiteral("OK"), QStringLiteral("AT+JCCID")},
                              kJccidNote, QStringLiteral("Fail to query ICCID number of SIM card!")),
            reply))
        return false;
    // Piece 2 is the line after the echo; ParseIccidLine drops a "+...: " prefix if the module
    // adds one.
    SetValue(sink, kValueIccid, ParseIccidLine(Piece(reply, 2)));
    return true;
}

// Shared by AutoInit and SimInfoThread so that an IMSI that fails validation is reported with the
// same failure text.
ScriptStep CimiStep()
{
    return Step(QStringLiteral("AT+CIMI"), 3000, {QStringLiteral("OK"), QStringLiteral("AT+CIMI")}, kCimiNote,
        QStringLiteral("Fail to query the IMSI of SIM card!"));
}

// A serial (non-USB) port routes URCs to uart1, USB kind 1 to usbat and kind 4 to usbmodem. Any
// other kind gives an empty command, which the caller skips.
QString UrcPortCommand(const AutoInitOptions& o)
{
    if (!o.usbPort)
        return QStringLiteral("AT+JURCCFG=\"URCPORT\",\"uart1\"");
    if (o.usbPortKind == 1)
        return QStringLiteral("AT+JURCCFG=\"URCPORT\",\"usbat\"");
    if (o.usbPortKind == 4)
        return QStringLiteral("AT+JURCCFG=\"URCPORT\",\"usbmodem\"");
    return {};
}

// Up to 10 tries at 500 ms each. anySuccess lets either "OK" or the numeric form "0" end the loop,
// and with the error words cleared, a reply of ERROR just runs out the try's time-out.
bool Synchronise(const ScriptRunner& runner)
{
    runner.Note(QStringLiteral("/* Start AT SYNC: Send AT every 500ms, if receive OK, SYNC success, if no OK return "
                               "after sending AT 10 times, SYNC fail */"));
    ScriptStep at = Step(QStringLiteral("AT"), 500, {QStringLiteral("OK"), QStringLiteral("0")}, {}, {});
    at.anySuccess = true;
    at.acceptCarriageReturn = true;
    at.error.clear();
    for (int i = 0; i < 10; ++i) {
        QString reply;
        const StepResult r = runner.Run(at, reply);
        if (r == StepResult::Success)
            return true;
        if (r == StepResult::Stopped)
            return false;
    }
    runner.Note(QStringLiteral(
        "/* No OK return after 10 times, will pop out error message of SYNC fail, you may check below settings are "
        "correct and then connect to module again: \r\n 1.the module power on normally \r\n 2.serial port cable is "
        "connected\r\n 3.the baudrate in serial port parameter set is the same with module */"));
    return runner.Fail(QStringLiteral("Fail to AT SYNC!"));
}

// Fixes an auto-bauding module to the port's rate and saves it.
bool FixBaudRate(const ScriptRunner& runner, const AutoInitOptions& options)
{
    // A reply without "+IPR:" parses as empty, which is not "0", so the rate is then left as it
    // is.
    QString reply;
    if (!runner.RunOrFail(Step(QStringLiteral("AT+IPR?"), 3000, {QStringLiteral("OK")},
                              QStringLiteral("/* Get the baudrate, if the value is 0 (auto baudrate), then it will be "
                                             "set to 115200 (fixed baudrate) to assure reliable communication and "
                                             "avoid any problems caused by undetermined baudrate between DCE and DTE, "
                                             "value of IPR should be saved with AT&W */"),
                              QStringLiteral("Fail to get the module baudrate mode!")),
            reply))
        return false;
    if (ParseIprValue(reply) != QLatin1String("0"))
        return true;
    // For example, a port opened at 115200 sends "AT+IPR=115200".
    if (!runner.RunOrFail(Step(QStringLiteral("AT+IPR=%1").arg(options.baud), 3000, {QStringLiteral("OK")}, {},
                              QStringLiteral("Fail to set the module baudrate!")),
            reply))
        return false;
    ScriptStep save = Step(QStringLiteral("AT&W"), 3000, {QStringLiteral("OK")}, {}, {});
    save.clearBuffer = false;
    const StepResult r = runner.Run(save, reply);
    if (r == StepResult::Stopped)
        return false;
    // An unsaved rate still works until the module restarts: note it and go on.
    if (r != StepResult::Success)
        runner.Note(QStringLiteral("/* Fail to save baudrate parameter */ "));
    return true;
}

// What the revision text of an ATI reply names: the family (-1 when it names
// none) and the 2G flag or the sub-model that goes with it (-1: not told).
struct RevisionKind {
    // Family the revision names; -1 leaves the configured family unchecked.
    int family = -1;
    // Set only for family 0, telling TZ (1) from P (0).
    int tzFamily = -1;
    // Set only for family 1: RX70 is 0, RX50 is 1 and KV is 2.
    int subModel = -1;
};

// Reads the text from the colon after "Revision" through the next LF. The first match wins, in
// this order, so a text holding both "TZ" and "P" gives family 0 with tzFamily 1. The single
// letter "P" is tested last.
RevisionKind ReadRevision(const QString& reply)
{
    const int revision = reply.indexOf(QLatin1String("Revision"));
    const int colon = revision < 0 ? -1 : reply.indexOf(':', revision);
    const int lf = colon < 0 ? -1 : reply.indexOf('\n', colon);
    // Without "Revision", a colon after it or an LF after that, nothing is known and all three
    // fields stay -1.
    if (lf < 0)
        return {};
    const QString text = reply.mid(colon + 1, lf - colon);
    if (text.contains(QLatin1String("TZ")))
        return {0, 1, -1};
    if (text.contains(QLatin1String("RX70")))
        return {1, -1, 0};
    if (text.contains(QLatin1String("RX50")))
        return {1, -1, 1};
    if (text.contains(QLatin1String("KV")))
        return {1, -1, 2};
    if (text.contains(QLatin1String("P")))
        return {0, 0, -1};
    return {};
}

// Stores the known parts in the program-wide module state and queues a ModelMismatch when the
// family differs from GetModuleType(). The request goes to the session's queue when arg is a
// ModemSession, else to the global queue. Returns 1 for a known family, 0 otherwise.
int StoreRevision(const RevisionKind& kind, void* arg)
{
    if (kind.tzFamily >= 0)
        SetTzFamily(kind.tzFamily);
    if (kind.subModel >= 0)
        SetModuleSubModel(kind.subModel);
    // An unknown revision says nothing about the family: no mismatch to report.
    if (kind.family < 0)
        return 0;
    if (kind.family != GetModuleType()) {
        if (arg)
            static_cast<ModemSession*>(arg)->Queue().Queue(CommandRequest::ModelMismatch());
        else
            QueueCommand(CommandRequest::ModelMismatch());
    }
    return 1;
}

// Order matters: sync, response format, echo and verbose errors, then baud rate. Only then come
// identification, SIM, signal, registration and operator, each needing the module set up by the
// steps before it.
bool AutoInit(const ScriptRunner& runner, const ModuleScriptSink& sink, const AutoInitOptions& options)
{
    for (int id : {kValueManufacturer, kValueDeviceModule, kValueFirmware, kValueOperator, kValueNetworkReg,
             kValueGprsReg, kValueIccid, kValueImsi})
        SetValue(sink, id, kUnknown);
    if (!Synchronise(runner))
        return false;
    QString reply;
    // Each entry is sent with a 3 s time-out and must answer OK; the first failure ends the
    // script.
    const struct {
        const char* command;
        const char* note;
        const char* failure;
    } setup[] = {
        {"ATV1", "/* Use ATV1 to set the response format */", "Fail to set the response format!"},
        {"ATE1", "/* Use ATE1 to enable echo mode */", "Fail to enable echo mode!"},
        {"AT+CMEE=2", "/* Use AT+CMEE=2 to enable result code and use verbose values */",
            "Fail to enable result code and use verbose values!"},
    };
    for (const auto& s : setup)
        if (!runner.RunOrFail(Step(QString::fromLatin1(s.command), 3000, {QStringLiteral("OK")},
                                  QString::fromLatin1(s.note), QString::fromLatin1(s.failure)),
                reply))
            return false;
    if (!FixBaudRate(runner, options))
        return false;

    if (!runner.RunOrFail(Step(QStringLiteral("ATI"), 3000, {QStringLiteral("OK"), QStringLiteral("ATI")},
                              QStringLiteral("/* Use ATI to get module information of Manufacturer ID, Device module "
                                             "and Firmware version */"),
                              QStringLiteral("Fail to get module information!")),
            reply))
        return false;
    // After the echo, pieces 2 to 4 are manufacturer, model and the revision line. The firmware is
    // the trimmed text after that line's colon, or "---" without one.
    SetValue(sink, kValueManufacturer, Piece(reply, 2));
    SetValue(sink, kValueDeviceModule, Piece(reply, 3));
    const QString revision = Piece(reply, 4);
    const int colon = revision.indexOf(':');
    SetValue(sink, kValueFirmware, colon >= 0 ? revision.mid(colon + 1).trimmed() : QStringLiteral("---"));

    // Only success matters here; the IMEI reply is not shown, and the next exchange overwrites it.
    if (!runner.RunOrFail(Step(QStringLiteral("AT+GSN"), 3000, {QStringLiteral("OK"), QStringLiteral("AT+GSN")},
                              QStringLiteral("/* Use AT+GSN to query the IMEI of module */"),
                              QStringLiteral("Fail to query the IMEI of SIM card!")),
            reply))
        return false;

    const RunningFlag running = runner.Running();
    int family = -1;
    // Captures the family so the mismatch check below can see it; StoreRevision also stores the
    // sub-model that the URC-port branch reads.
    const ReplyCallback classify = [&family](const QString& text, void* arg) {
        const RevisionKind kind = ReadRevision(text);
        family = kind.family;
        return StoreRevision(kind, arg);
    };
    // This ATI goes through SendAndWait directly, so its stop state is checked by hand just after.
    const int identified = SendAndWait(runner.Session(), running, QStringLiteral("ATI"), &runner.Session(), classify,
        QStringLiteral("OK"), QStringLiteral("ERROR"), 3000);
    if (!runner.Active())
        return false;
    // An unknown revision (3) only means the family was not learnt; a module
    // that stops answering ATI cannot be identified at all.
    if (identified == 1 || identified == 2)
        return runner.Fail(QStringLiteral("Fail to get module information!"));
    // Of the other family, every page would speak the wrong dialect to it:
    // the message asks for a restart, and the module is let go meanwhile.
    if (identified == 0 && family >= 0 && family != GetModuleType()) {
        if (sink.familyMismatch)
            sink.familyMismatch();
        return false;
    }
    if (sink.moduleIdentified)
        sink.moduleIdentified();

    // Only family 1 sub-model 0, which is what ReadRevision stores for an "RX70" revision, gets
    // the URC port set.
    if (GetModuleType() == 1 && GetModuleSubModel() == 0) {
        // Without a port to name there is nothing to set; an empty line would
        // only wait out its time-out.
        const QString urc = UrcPortCommand(options);
        if (!urc.isEmpty())
            SendAndWait(runner.Session(), running, urc, nullptr, {}, QStringLiteral("OK"), QStringLiteral("ERROR"), 3000);
        if (!runner.Active())
            return false;
    }

    if (!CheckSim(runner, QStringLiteral("SIM is not ready!")))
        return false;
    ScriptStep cimi = CimiStep();
    cimi.clearBuffer = false;
    if (!runner.RunOrFail(cimi, reply))
        return false;
    // Piece 2 is the line after the echo. It must pass IsImsi, or the script fails with the CIMI
    // step's own text.
    const QString imsi = Piece(reply, 2).trimmed();
    if (!IsImsi(imsi))
        return runner.Fail(cimi.failure);
    SetValue(sink, kValueImsi, imsi);
    if (!QueryIccid(runner, sink))
        return false;
    if (!QuerySignal(runner, sink, 5, 1000ms, QStringLiteral("Fail to query current signal quality!")))
        return false;

    // Up to 5 rounds, each 1 s apart, and both CS and PS must be registered in the same round. A
    // Failed query counts as not registered and is retried, and the shown states are refreshed
    // every round.
    bool registered = false;
    for (int round = 0; round < 5 && !registered; ++round) {
        const RegQuery cs =
            QueryRegistration(runner, sink, QStringLiteral("AT+CREG?"), QStringLiteral("+CREG:"), kValueNetworkReg, kRegNote);
        if (cs == RegQuery::Stopped)
            return false;
        const RegQuery ps =
            QueryRegistration(runner, sink, QStringLiteral("AT+CGREG?"), QStringLiteral("+CGREG:"), kValueGprsReg, {});
        if (ps == RegQuery::Stopped)
            return false;
        registered = cs == RegQuery::Registered && ps == RegQuery::Registered;
        if (!registered && !runner.Sleep(1000ms))
            return false;
    }
    if (!registered) {
        runner.Note(kAntennaNote);
        return runner.Fail(QStringLiteral("Fail to register the network !"));
    }
    // The operator is queried only once registration succeeded; its result is the script's result.
    return QueryOperator(runner, sink, QStringLiteral("Fail to query current network operator!"));
}

} // namespace

int AutoInitThread(ModemSession& session, const TaskGate::Token& token, const ModuleScriptSink& sink,
    const AutoInitOptions& options)
{
    // The script's outcome is not returned; failures reach the user only through the runner's
    // messages.
    AutoInit(ScriptRunner(session, token), sink, options);
    return 1;
}

int ModuleInfoThread(ModemSession& session, const TaskGate::Token& token, const ModuleScriptSink& sink)
{
    const ScriptRunner runner(session, token);
    for (int id : {kValueManufacturer, kValueDeviceModule, kValueFirmware})
        SetValue(sink, id, kUnknown);
    QString reply;
    if (!runner.RunOrFail(Step(QStringLiteral("ATI"), 3000, {QStringLiteral("OK"), QStringLiteral("ATI")},
                              QStringLiteral("/* Use ATI to get module information of Manufacturer ID, Device modle "
                                             "and Firmware version */"),
                              QStringLiteral("Fail to get module information!")),
            reply))
        return 1;
    // The three lines after the echo's line feed, each without its CR.
    QStringList lines;
    // Starts at the LF that ends the echo line and collects up to three following lines. For
    // example, "ATI\r\nMaker\r\nModel\r\nRevision: X1\r\nOK" gives "Maker", "Model" and "Revision:
    // X1".
    int from = reply.indexOf('\n');
    while (from >= 0 && lines.size() < 3) {
        const int next = reply.indexOf('\n', from + 1);
        if (next < 0)
            break;
        QString line = reply.mid(from + 1, next - from - 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        from = next;
    }
    // Padding keeps lines[2] in range when the reply is short.
    while (lines.size() < 3)
        lines << QStringLiteral("---");
    // Unlike AutoInit, the firmware is not trimmed: mid(colon + 2) assumes one space after the
    // colon, so "Revision: X1" gives "X1".
    const int colon = lines[2].indexOf(':');
    SetValue(sink, kValueManufacturer, lines[0]);
    SetValue(sink, kValueDeviceModule, lines[1]);
    SetValue(sink, kValueFirmware, colon >= 0 ? lines[2].mid(colon + 2) : QStringLiteral("---"));
    return 1;
}

int RegInfoThread(ModemSession& session, const TaskGate::Token& token, const ModuleScriptSink& sink)
{
    const ScriptRunner runner(session, token);
    for (int id : {kValueOperator, kValueNetworkReg, kValueGprsReg})
        SetValue(sink, id, kUnknown);
    if (!CheckSim(runner, QStringLiteral("SIM card is not ready!")))
        return 1;
    // Ten immediate tries, with no pause between them.
    if (!QuerySignal(runner, sink, 10, 0ms, QStringLiteral("Fail to query current signal quality!")))
        return 1;
    RegQuery q =
        QueryRegistration(runner, sink, QStringLiteral("AT+CREG?"), QStringLiteral("+CREG:"), kValueNetworkReg, kRegNote);
    if (q == RegQuery::Stopped)
        return 1;
    if (q == RegQuery::Failed) {
        runner.Fail(QStringLiteral("Fail to get network information!"));
        return 1;
    }
    // A NotRegistered CS state does not stop the refresh; only a failed or stopped query does.
    q = QueryRegistration(runner, sink, QStringLiteral("AT+CGREG?"), QStringLiteral("+CGREG:"), kValueGprsReg, {});
    if (q == RegQuery::Stopped)
        return 1;
    if (q == RegQuery::Failed) {
        runner.Fail(QStringLiteral("Fail to register the network !"));
        return 1;
    }
    QueryOperator(runner, sink, QStringLiteral("Fail to query current Network Operator!"));
    return 1;
}

int SimInfoThread(ModemSession& session, const TaskGate::Token& token, const ModuleScriptSink& sink)
{
    const ScriptRunner runner(session, token);
    SetValue(sink, kValueIccid, kUnknown);
    SetValue(sink, kValueImsi, kUnknown);
    if (!QueryIccid(runner, sink))
        return 1;
    QString reply;
    if (!runner.RunOrFail(CimiStep(), reply))
        return 1;
    // The search for the LF starts 5 characters into the "AT+CIMI" echo. For example,
    // "AT+CIMI\r\n001010123456789\r\nOK" finds the LF at 8 and the next at 25, and cleaning leaves
    // the 15 digits.
    const int lf = reply.indexOf('\n', reply.indexOf(QLatin1String("AT+CIMI")) + 5);
    QString imsi;
    if (lf >= 0) {
        const int end = reply.indexOf('\n', lf + 1);
        imsi = reply.mid(lf + 1, end < 0 ? -1 : end - lf);
        imsi.remove('\r').remove('\n');
        imsi = imsi.trimmed();
    }
    if (!IsImsi(imsi)) {
        runner.Fail(CimiStep().failure);
        return 1;
    }
    SetValue(sink, kValueImsi, imsi);
    QString mcc, mnc;
    SplitImsi(imsi, mcc, mnc);
    // Stored even when empty, so an unusable IMSI clears any codes kept from before.
    theApp.SetNetworkCodes(mcc, mnc);
    // The APN lookup runs only with both codes known and the task still active.
    if (!mcc.isEmpty() && !mnc.isEmpty() && sink.lookupApn && runner.Active())
        sink.lookupApn(mcc, mnc);
    return 1;
}

// Does the same as AutoInit's classify callback, without reporting the family back to a caller.
int ClassifyRevision(const QString& reply, void* arg)
{
    return StoreRevision(ReadRevision(reply), arg);
}

// States 1 and 5 count as registered, 0 and 2 as not, 3 as denied and 4 as unknown; any other text
// shows empty.
QString RegistrationStateText(const QString& state)
{
    if (state == QLatin1String("1") || state == QLatin1String("5"))
        return QStringLiteral("Registered");
    if (state == QLatin1String("0") || state == QLatin1String("2"))
        return QStringLiteral("Not registered");
    if (state == QLatin1String("3"))
        return QStringLiteral("Registration denied");
    if (state == QLatin1String("4"))
        return QStringLiteral("Unknow");
    return {};
}

bool IsRegisteredState(const QString& state)
{
    return state == QLatin1String("1") || state == QLatin1String("5");
}

QString RegistrationStateField(const QString& reply, const QString& prefix)
{
    // For example, in "+CREG: 2,1,\"1A\",\"2B\"" the state is the field after the first comma,
    // "1", and it ends at the next comma. In "+CREG: 0,5\r\n" it ends at the LF.
    const int at = reply.indexOf(prefix);
    const int lineEnd = at < 0 ? -1 : reply.indexOf('\n', at);
    const int comma = at < 0 ? -1 : reply.indexOf(',', at);
    // A comma on a later line belongs to another reply line.
    if (comma < 0 || (lineEnd >= 0 && lineEnd < comma))
        return {};
    int end = reply.indexOf(',', comma + 1);
    const int lf = reply.indexOf('\n', comma + 1);
    // Whichever of the next comma and the next LF comes first ends the field; with neither, the
    // field runs to the end of the reply.
    if (end < 0 || (lf >= 0 && lf < end))
        end = lf;
    QString field = reply.mid(comma + 1, end < 0 ? -1 : end - comma - 1);
    // CR, LF and blanks are removed anywhere in the field, not only at its ends.
    field.remove('\r').remove('\n').remove(' ');
    return field.trimmed();
}

bool ReplySaysNoSim(const QString& reply)
{
    // Matches the numeric code 10 exactly as written, and the verbose text regardless of case.
    return reply.contains(QLatin1String("+CME ERROR: 10"))
        || reply.contains(QLatin1String("+CME ERROR: SIM not inserted"), Qt::CaseInsensitive);
}

void SplitImsi(const QString& imsi, QString& mcc, QString& mnc)
{
    mcc.clear();
    mnc.clear();
    // For example, "001010123456789" (15 characters) gives MCC "001" and MNC "01"; 16 or more
    // characters take a three-digit MNC.
    if (imsi.size() <= 14)
        return;
    mcc = imsi.left(3);
    mnc = imsi.mid(3, imsi.size() == 15 ? 2 : 3);
}

namespace {

// A field of plain decimal digits (blanks around them), else -1.
int DecimalField(const QString& field)
{
    // At most three digits are accepted, so the value cannot overflow: "99" gives 99, while "" or
    // "1234" give -1.
    const QString text = field.trimmed();
    if (text.isEmpty() || text.size() > 3)
        return -1;
    int value = 0;
    for (const QChar c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

// For example, "+CSQ: 20,99\r\n" gives RSSI 20 and BER 99, sets ok and returns 20. "+CSQ: 40,0"
// fails on RSSI, returning 0 with ok false.
int ParseSignalQuality(const QString& reply, bool* ok)
{
    const int at = reply.indexOf(QLatin1String("+CSQ:"));
    const int colon = at < 0 ? -1 : reply.indexOf(':', at);
    const int comma = colon < 0 ? -1 : reply.indexOf(',', colon);
    // The BER field ends at the first CR or LF after the comma, or runs to the end of the reply
    // when there is none.
    const int lineEnd = comma < 0 ? -1 : reply.indexOf(QRegularExpression(QStringLiteral("[\r\n]")), comma);
    // A reading is RSSI 0-31 or 99 and BER 0-7 or 99; anything else is no
    // reading at all, never a level (99 itself is "not known").
    const int rssi = comma < 0 ? -1 : DecimalField(reply.mid(colon + 1, comma - colon - 1));
    const int ber = comma < 0 ? -1 : DecimalField(reply.mid(comma + 1, lineEnd < 0 ? -1 : lineEnd - comma - 1));
    const bool parsed = ((rssi >= 0 && rssi <= 31) || rssi == 99) && ((ber >= 0 && ber <= 7) || ber == 99);
    if (ok)
        *ok = parsed;
    return parsed ? rssi : 0;
}

// Takes the first quoted text after "+COPS:". For example, "+COPS: 0,0,\"Net\"" gives "Net"; with
// no closing quote it gives an empty name with ok false.
QString ParseOperatorName(const QString& reply, bool* ok)
{
    const int at = reply.indexOf(QLatin1String("+COPS:"));
    const int open = at < 0 ? -1 : reply.indexOf('"', at);
    const int close = open < 0 ? -1 : reply.indexOf('"', open + 1);
    if (ok)
        *ok = close >= 0;
    return close < 0 ? QString() : reply.mid(open + 1, close - open - 1);
}

QString ParseIccidLine(const QString& line)
{
    // A line such as "+X: 123" keeps what follows the last colon and the single space after it;
    // any other line, bare digits included, is returned unchanged.
    if (line.contains('+') && line.contains(':'))
        return line.mid(line.lastIndexOf(':') + 2);
    return line;
}

QString ParseIprValue(const QString& reply)
{
    const int at = reply.indexOf(QLatin1String("+IPR:"));
    if (at < 0)
        return {};
    const int colon = reply.indexOf(':', at);
    const int lf = reply.indexOf('\n', colon);
    // For example, "+IPR: 0\r\n" gives "0": the CR is chopped and leading blanks are dropped.
    QString value = reply.mid(colon + 1, lf < 0 ? -1 : lf - colon - 1);
    if (value.endsWith('\r'))
        value.chop(1);
    while (value.startsWith(' '))
        value.remove(0, 1);
    return value;
}

// Returns 1 for AT, 2 for DM, 3 for NMEA, 4 when no name holds the port and 5 for any other match.
// The first device name holding the port decides, and DM is tested before AT.
int ClassifyUsbPort(const QStringList& deviceNames, const QString& portName)
{
    // The kernel name must stand whole: ttyUSB1 is not the port of a name that
    // holds ttyUSB12.
    const QString kernel = portName.mid(portName.lastIndexOf('/') + 1);
    // A port path ending in '/' has no kernel name to look for.
    if (kernel.isEmpty())
        return 4;
    // For example, kernel "ttyUSB1" matches "AT ttyUSB1" but not "ttyUSB12", because a letter,
    // digit or underscore may not touch either end.
    const QRegularExpression whole(QStringLiteral("(^|[^A-Za-z0-9_])%1($|[^A-Za-z0-9_])")
                                       .arg(QRegularExpression::escape(kernel)));
    for (const QString& name : deviceNames) {
        if (!whole.match(name).hasMatch())
            continue;
        if (name.contains(QLatin1String("DM")))
            return 2;
        if (name.contains(QLatin1String("AT")))
            return 1;
        if (name.contains(QLatin1String("NMEA")))
            return 3;
        return 5;
    }
    return 4;
}

} // namespace ulv
