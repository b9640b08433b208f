/*
 * Runs the cell-locator and GNSS AT scripts on a ModemSession and turns their replies into
 * positions the page can map. CellLocate and GpsLocate send their commands through a ScriptRunner
 * bound to the caller's TaskGate token. They return a LocateResult whose outcome stays at its
 * default when the run was stopped or a reply line could not be read whole. The two activate
 * functions raise the caller's contextActive flag once the context is up, and LocatorDeactivate
 * ends it with the command form for the module type. ParseReplayPositions and the map helpers only
 * work on text and send nothing to the module.
 */
#include "pages/positioning/core/CellLocator.h"

#include "core/at/ModemSession.h"
#include "core/at/ReplyChecks.h"
#include "core/at/ScriptedExchange.h"
#include "core/gnss/NmeaSentences.h"
#include "pages/data/core/TcpIpScripts.h"

#include <chrono>

namespace ulv {

namespace {

// Shown through run.Fail when a step does not succeed; locating, activating and deactivating each
// have their own text.
const QString kFailPosition = QStringLiteral("Fail to get current position!");
const QString kFailActivate = QStringLiteral("Fail to activate PDP context!");
const QString kFailDeactivate = QStringLiteral("Fail to deactivate PDP context!");
// Serves both as a success word for the JCELLLOC step and as the anchor the parsers look for; its
// last character is the colon, which ParseCellLocReply counts on.
const QString kTag = QStringLiteral("+JCELLLOC:");

// Returns the index of the first CR or LF at or after from, whichever comes first, or -1 when the
// text has neither, since a reply may end its lines with either.
qsizetype LineEnd(const QString& text, qsizetype from)
{
    const qsizetype cr = text.indexOf('\r', from);
    const qsizetype lf = text.indexOf('\n', from);
    if (cr < 0)
        return lf;
    return lf < 0 ? cr : std::min(cr, lf);
}

} // namespace

// Reads the first report, longitude before latitude: for "+JCELLLOC: 121.390000,31.160000\r\n" the
// texts are " 121.390000" and "31.160000". It returns nullopt when the tag, the comma or a line
// end after the latitude is missing, so a reply cut off mid-line is not read.
std::optional<CellPosition> ParseCellLocReply(const QString& reply)
{
    const qsizetype tag = reply.indexOf(kTag);
    if (tag < 0)
        return std::nullopt;
    // This is the index of the tag's trailing colon; the longitude text starts right after it.
    const qsizetype colon = tag + kTag.size() - 1;
    const qsizetype comma = reply.indexOf(',', colon);
    if (comma < 0)
        return std::nullopt;
    // The report is one line: a comma on a later line is not its own.
    const qsizetype tagLineEnd = LineEnd(reply, colon);
    if (tagLineEnd >= 0 && tagLineEnd < comma)
        return std::nullopt;
    const qsizetype end = LineEnd(reply, comma);
    if (end < 0)
        return std::nullopt;
    CellPosition p;
    p.longitudeText = reply.mid(colon + 1, comma - colon - 1);
    p.latitudeText = reply.mid(comma + 1, end - comma - 1);
    // atof: a number at the start of the text, else 0.
    p.longitude = p.longitudeText.trimmed().section(' ', 0, 0).toDouble();
    p.latitude = p.latitudeText.trimmed().section(' ', 0, 0).toDouble();
    return p;
}

// Sends AT+JCELLLOC=1 once, with either OK or the tag counting as success. A stopped or inactive
// run returns the default result with no message. A failed step or a reply without the tag shows
// the failure text and returns Failed. A tag that cannot be parsed returns the default result
// silently.
LocateResult CellLocate(ModemSession& session, const TaskGate::Token& token)
{
    const ScriptRunner run(session, token);
    ScriptStep step = CheckedStep(QStringLiteral("AT+JCELLLOC=1"), kCellLocateTimeoutMs,
        {QStringLiteral("OK"), kTag}, QStringLiteral("/* Use AT+JCELLLOC=1 to get current position */"));
    step.anySuccess = true;
    step.acceptCarriageReturn = true;
    QString reply;
    LocateResult result;
    const StepResult r = run.Run(step, reply);
    if (r == StepResult::Stopped || !run.Active())
        return result;
    if (r != StepResult::Success || !reply.contains(kTag)) {
        run.Fail(kFailPosition);
        result.outcome = LocateOutcome::Failed;
        return result;
    }
    const std::optional<CellPosition> position = ParseCellLocReply(reply);
    if (!position)
        return result;
    result.outcome = LocateOutcome::Position;
    result.position = *position;
    return result;
}

namespace {

const QString kGpsTag = QStringLiteral("+JGPSLOC:");

// "5954.8340N" to signed degrees. The module gives degrees and minutes run
// together as NMEA does, so the minutes are divided by 60: taking the number
// as hundredths of a degree would put the point up to 40 km off.
std::optional<double> GpsCoordinate(QString field, QChar positive, QChar negative, double limit)
{
    field = field.trimmed();
    if (field.isEmpty())
        return std::nullopt;
    // The hemisphere is the last character, in either case; any other letter, or none, refuses the
    // field.
    const QChar hemisphere = field.back().toUpper();
    if (hemisphere != positive && hemisphere != negative)
        return std::nullopt;
    field.chop(1);
    bool ok = false;
    const double raw = field.trimmed().toDouble(&ok);
    // A leading minus or a field with no decimal point, such as "0N", is refused; the sign comes
    // only from the hemisphere letter.
    if (!ok || raw < 0 || !field.contains('.'))
        return std::nullopt;
    // The minutes are the part below the hundreds: for 5954.834 it is 5954.834 - 100 * 59 =
    // 54.834. A value of 60 or more cannot be minutes, so the field is refused.
    const double minutes = raw - 100.0 * static_cast<int>(raw / 100.0);
    if (minutes >= 60.0)
        return std::nullopt;
    const double degrees = NmeaToDegrees(field.trimmed().toStdString());
    // The limit is 90 for latitude and 180 for longitude; degrees above it refuse the field.
    if (degrees > limit)
        return std::nullopt;
    return hemisphere == negative ? -degrees : degrees;
}

} // namespace

// Reads the first "+JGPSLOC:" line, which must end in CR or LF. Field 0 is skipped, field 1 is the
// latitude and field 2 the longitude. A missing tag, line end or field leaves the outcome at its
// default, while a present but invalid coordinate gives Failed. The texts are the signed degrees
// printed with %f, so they have six decimals.
LocateResult ParseGpsLocReply(const QString& reply)
{
    LocateResult result;
    const qsizetype tag = reply.indexOf(kGpsTag);
    if (tag < 0)
        return result;
    const qsizetype from = tag + kGpsTag.size();
    const qsizetype end = LineEnd(reply, from);
    if (end < 0)
        return result;
    const QStringList fields = reply.mid(from, end - from).split(',');
    if (fields.size() < 3)
        return result;
    const std::optional<double> latitude = GpsCoordinate(fields[1], 'N', 'S', 90.0);
    const std::optional<double> longitude = GpsCoordinate(fields[2], 'E', 'W', 180.0);
    if (!latitude || !longitude) {
        result.outcome = LocateOutcome::Failed;
        return result;
    }
    result.outcome = LocateOutcome::Position;
    result.position.latitude = *latitude;
    result.position.longitude = *longitude;
    result.position.latitudeText = QString::asprintf("%f", *latitude);
    result.position.longitudeText = QString::asprintf("%f", *longitude);
    return result;
}

// Queries the GNSS state, switches GNSS on only when the state is not 1, then asks for the
// position; every step uses the GPS timeout and counts OK or its tag as success.
LocateResult GpsLocate(ModemSession& session, const TaskGate::Token& token)
{
    const ScriptRunner run(session, token);
    LocateResult result;
    const auto step = [&](const QString& command, QStringList success, const QString& note, QString& reply) {
        ScriptStep s = CheckedStep(command, kGpsLocateTimeoutMs, std::move(success), note);
        s.anySuccess = true;
        s.acceptCarriageReturn = true;
        return run.Run(s, reply);
    };
    // Every step's ERROR or silence ends the locate with the one box.
    const auto fail = [&](StepResult r) {
        if (r != StepResult::Stopped && run.Active()) {
            run.Fail(kFailPosition);
            result.outcome = LocateOutcome::Failed;
        }
        return result;
    };
    QString reply;
    StepResult r = step(QStringLiteral("AT+JGPS?"), {QStringLiteral("OK"), QStringLiteral("+JGPS:")},
        QStringLiteral("/* Use AT+JGPS? to query the current status of GPS location */"), reply);
    if (r != StepResult::Success)
        return fail(r);
    QString state;
    // The state is the text after "+JGPS:" up to the line end, or the rest of the reply, with
    // spaces removed, so "+JGPS: 1" reads as 1. A reply without the tag leaves the state empty,
    // and AT+JGPS=1 is sent.
    if (const qsizetype tag = reply.indexOf(QStringLiteral("+JGPS:")); tag >= 0) {
        const qsizetype from = tag + 6;
        const qsizetype end = LineEnd(reply, from);
        state = reply.mid(from, end < 0 ? -1 : end - from);
        state.remove(' ');
    }
    if (state != QLatin1String("1")) {
        r = step(QStringLiteral("AT+JGPS=1"), {QStringLiteral("OK")}, QStringLiteral("/* Use AT+JGPS=1 to set GNSS mode */"), reply);
        if (r != StepResult::Success)
            return fail(r);
    }
    r = step(QStringLiteral("AT+JGPSLOC?"), {QStringLiteral("OK"), kGpsTag},
        QStringLiteral("/* Use AT+JGPSLOC? to get current position */"), reply);
    // A successful step whose reply lacks the tag still fails here, because fail skips its message
    // only for Stopped.
    if (r != StepResult::Success || !reply.contains(kGpsTag))
        return fail(r);
    const LocateResult parsed = ParseGpsLocReply(reply);
    // Invalid coordinates show the same failure text as a failed step, while an incomplete line
    // passes through with its default outcome.
    if (parsed.outcome == LocateOutcome::Failed)
        return fail(StepResult::Error);
    if (parsed.outcome == LocateOutcome::Position)
        run.Sleep(std::chrono::milliseconds(50)); // the map page gets a moment before the point
    return parsed;
}

// Splits a saved log on LF and reads each line holding "+JCELLLOC:" as longitude,latitude,
// skipping lines without the tag. A tagged line without a comma ends the scan, so later lines are
// not read. The latitude stops at CR or the line end, and text that is not a number gives 0, with
// no range check.
std::vector<ReplayPosition> ParseReplayPositions(const QByteArray& text)
{
    std::vector<ReplayPosition> out;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        const qsizetype tag = line.indexOf("+JCELLLOC:");
        if (tag < 0)
            continue;
        // tag + 9 is the colon, the tenth character of the tag.
        const qsizetype colon = tag + 9;
        const qsizetype comma = line.indexOf(',', colon);
        if (comma < 0)
            break;
        qsizetype latEnd = line.indexOf('\r', comma);
        if (latEnd < 0)
            latEnd = line.size();
        ReplayPosition p;
        p.longitude = line.mid(colon + 1, comma - colon - 1).trimmed().toDouble();
        p.latitude = line.mid(comma + 1, latEnd - comma - 1).trimmed().toDouble();
        out.push_back(p);
    }
    return out;
}

// Always writes six decimals, so 31.16 becomes "31.160000".
QString MapCoordinate(double degrees)
{
    return QString::asprintf("%.6f", degrees);
}

// The first provider's script takes latitude then longitude and the other takes longitude first:
// (true, 31.16, 121.39) gives "31.160000", "121.390000", and false gives them the other way round.
QStringList MapPositionArguments(bool firstProvider, double latitude, double longitude)
{
    if (firstProvider)
        return {MapCoordinate(latitude), MapCoordinate(longitude)};
    return {MapCoordinate(longitude), MapCoordinate(latitude)};
}

// Every step runs in order even after one fails, because good &= evaluates each call; good only
// records whether all of them passed. The CPIN and CGREG steps also need their replies to show the
// SIM ready and packet registration.
bool LocatorActivateUmts(ModemSession& session, const TaskGate::Token& token, const LocatorApn& in,
    std::atomic<int>& contextActive)
{
    const ScriptRunner run(session, token);
    QString apn = in.apn;
    // Spaces are removed from the APN for both the command and its note; the user and password go
    // in as given.
    apn.remove(' ');
    bool good = true;
    QString reply;
    good &= run.Succeeds(CheckedStep(QStringLiteral("AT+CPIN?"), 4000, {QStringLiteral("+CPIN: READY"), QStringLiteral("OK")},
                             QStringLiteral("/* Use AT+CPIN?/AT+CREG?/AT+CGREG? to query the SIM status and network "
                                            "registration status */")),
                &reply)
        && SimReadyReply(reply);
    good &= run.Succeeds(CheckedStep(QStringLiteral("AT+CREG?"), 4000, {QStringLiteral("AT+CREG?"), QStringLiteral("OK")}));
    good &= run.Succeeds(CheckedStep(QStringLiteral("AT+CGREG?"), 4000), &reply) && PacketRegistered(reply);
    good &= run.Succeeds(CheckedStep(QString("AT+JICSGP=1,1,\"%1\",\"%2\",\"%3\",%4").arg(apn, in.user, in.password).arg(0), 4000, {"OK"},
            QString("/* Use AT+JICSGP=1,1,\"%1\",\"%2\",\"%3\",%4 to set APN as \"%1\",user name as \"%2\",password "
                    "as \"%3\" */")
                .arg(apn, in.user, in.password)
                .arg(0)));
    // contextActive is raised as soon as AT+JIACT=1 succeeds, before the query, so it stays 1 when
    // the run then stops or the query finds no address.
    const bool activated
        = run.Succeeds(CheckedStep(QStringLiteral("AT+JIACT=1"), 8000, {"OK"}, QStringLiteral("/* Activate context profile */")));
    if (activated)
        contextActive = 1;
    good &= activated;
    bool opened = false;
    // The context counts as opened only when AT+JIACT? succeeds and an address can be read from
    // its reply.
    if (run.Succeeds(CheckedStep(QStringLiteral("AT+JIACT?"), 4000, {"OK"}, QStringLiteral("/* Query the status of the context profile */")),
            &reply))
        opened = !ParseJiactAddress(reply).isEmpty();
    // A stopped or inactive run returns false with no message and leaves contextActive as the
    // steps set it.
    if (!run.Active())
        return false;
    if (good && opened) {
        contextActive = 1;
        return true;
    }
    run.Fail(kFailActivate);
    if (opened && run.Active()) {
        // The context came up although an earlier step failed: close it, and
        // say so, or the page would be held by a context that is gone.
        run.Note(QStringLiteral("/* Close the context */"));
        // This is sent as a bare command, not a checked step, so its reply is not judged;
        // contextActive is cleared either way.
        session.Transmitter().SendCommandIf(run.Running(), QStringLiteral("AT+JIDEACT=1"));
        contextActive = 0;
    }
    return false;
}

// This is the GSM form: it selects context 0, sets the APN with its spaces kept, registers the
// stack and activates. As in the UMTS form every step runs, and success needs all four to pass,
// with no address query.
bool LocatorActivateGsm(ModemSession& session, const TaskGate::Token& token, const LocatorApn& in,
    std::atomic<int>& contextActive)
{
    const ScriptRunner run(session, token);
    bool good = true;
    good &= run.Succeeds(CheckedStep(QStringLiteral("AT+JIFGCNT=0"), 4000, {"OK"},
            QStringLiteral("/* (1) Use AT+JIFGCNT=0 to choose the context 0 to activate GPRS/CSD context */")));
    good &= run.Succeeds(CheckedStep(QString("AT+JICSGP=1,\"%1\",\"%2\",\"%3\"").arg(in.apn, in.user, in.password), 4000, {"OK"},
            QString("/* (2) Use AT+JICSGP=1,\"%1\",\"%2\",\"%3\" to choose GPRS mode and set the APN */")
                .arg(in.apn, in.user, in.password)));
    good &= run.Succeeds(CheckedStep(QStringLiteral("AT+JIREGAPP"), 4000, {"OK"},
            QStringLiteral("/* (3) Use AT+JIREGAPP to register to the TCP/IP stack */")));
    const bool activated = run.Succeeds(CheckedStep(QStringLiteral("AT+JIACT"), 4000, {"OK"}, QStringLiteral("/* (4) Use AT+JIACT to activate PDP context */")));
    // Activated is up, whatever an earlier step said: it holds the page and
    // DEACT can end it.
    if (activated)
        contextActive = 1;
    if (!run.Active())
        return false;
    if (good && activated) {
        contextActive = 1;
        return true;
    }
    run.Fail(kFailActivate);
    return false;
}

DeactivateOutcome LocatorDeactivate(ModemSession& session, const TaskGate::Token& token, int moduleType)
{
    const ScriptRunner run(session, token);
    // Module type 0 takes the GSM command without a context number, and any other type uses
    // context 1. A stopped step or an inactive run gives Stopped with no message; only a failed
    // command shows the failure text.
    const bool umts = moduleType != 0;
    const StepResult r = [&] {
        QString reply;
        return run.Run(umts ? CheckedStep(QStringLiteral("AT+JIDEACT=1"), 4000, {"OK"},
                                  QStringLiteral("/* Use AT+JIDEACT=1 to deactivate PDP context */"))
                            : CheckedStep(QStringLiteral("AT+JIDEACT"), 4000, {"OK"},
                                  QStringLiteral("/* Use AT+JIDEACT to deactivate PDP context */")),
            reply);
    }();
    if (r == StepResult::Stopped || !run.Active())
        return DeactivateOutcome::Stopped;
    if (r != StepResult::Success) {
        run.Fail(kFailDeactivate);
        return DeactivateOutcome::Failed;
    }
    return DeactivateOutcome::Done;
}

} // namespace ulv
