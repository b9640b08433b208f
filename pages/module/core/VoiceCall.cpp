/*
 * Interprets the module's call replies and builds call commands. It turns +CLCC, +CLIP and +CSCS
 * text into call states, caller numbers and a charset, decides how ring, caller and hang-up lines
 * move the kCall* state, and checks whether a dial or answer was accepted. For audio, it maps a
 * module type to a family with its spin ranges and mic-gain argument triples. AudioReadbackThread
 * then sends a fixed series of audio queries, takes each reply's row through AudioValueRow and
 * AudioRowValue, and hands the values to the sink's callbacks.
 */
#include "pages/module/core/VoiceCall.h"

#include "core/at/ModuleLine.h"
#include "core/at/ReplySplit.h"
#include "core/at/SendAndWait.h"
#include "core/text/TextCodecs.h"
#include "pages/module/core/AudioCommandSet.h"

#include <QRegularExpression>

namespace ulv {

int ClccStatToCallState(const QString& stat)
{
    static const QString kStats[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
        QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    static constexpr int kStates[] = {kCallActive, kCallHeld, kCallDialing, kCallAlerting, kCallIncoming, kCallWaiting};
    for (int i = 0; i < 6; ++i) {
        if (stat == kStats[i])
            return kStates[i];
    }
    // Stat values "0" to "5" map in order to active, held, dialing, alerting, incoming and
    // waiting. Any other text, including the empty string given for a missing field, means idle.
    return kCallIdle;
}

ClccReport ParseClccReply(const QString& reply)
{
    ClccReport report;
    if (!reply.contains(QLatin1String("+CLCC:")))
        return report;
    // hasCall is set as soon as the tag occurs anywhere, even if no terminated row follows it.
    report.hasCall = true;
    // The first call's line, cut as the module ends lines: under ATV0 the
    // command's echo ends with a lone CR and the row follows it at once. An
    // unsolicited result that came with the reply is not a call.
    const QStringView text(reply);
    for (qsizetype at = 0; at < text.size();) {
        const TextLine cut = LineAt(text, at);
        at = cut.next;
        const QString line = text.sliced(cut.start, cut.length).trimmed().toString();
        // A final piece with no line ending is treated as incomplete and skipped.
        if (cut.ending == LineEnding::None || !line.startsWith(QLatin1String("+CLCC:")))
            continue;
        QStringList lines;
        QList<QStringList> rows;
        SplitReplyLines(line + QLatin1Char('\n'), lines, rows);
        // The split row carries the reply name first, so field 3 is the stat. A missing field
        // reads as empty and yields idle.
        report.state = ClccStatToCallState(rows.value(0).value(3));
        const qsizetype open = line.indexOf(QLatin1Char('"'));
        const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('"'), open + 1);
        // With no quote, or only one, close is not greater than open and the number stays empty.
        if (close > open)
            report.number = line.mid(open + 1, close - open - 1);
        // Only the first terminated +CLCC row is used.
        break;
    }
    return report;
}

std::optional<QString> ParseClipLine(const QString& line)
{
    if (!line.startsWith(QLatin1String("+CLIP:")))
        return std::nullopt;
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('"'), open + 1);
    // This also covers the case of no opening quote. A pair of adjacent quotes gives an empty
    // caller, which is not the same as nullopt.
    if (close < 0)
        return std::nullopt;
    return line.mid(open + 1, close - open - 1);
}

CallLineEffect CallLineEffectOf(const QString& line, int callState, LineEnding ending, ResultFormat format)
{
    CallLineEffect effect;
    const ModuleLine kind = ClassifyModuleLine(QStringView(line), ending, format);
    // The checks run in order. A ring always sets incoming. A +CLIP caller is taken only while the
    // call is already incoming, so one arriving in any other state leaves the effect empty. A line
    // ending the call sets idle.
    if (kind == ModuleLine::Ring)
        effect.state = kCallIncoming;
    else if (const auto caller = ParseClipLine(line); caller && callState == kCallIncoming)
        effect.caller = caller;
    else if (kind == ModuleLine::CallEnded)
        effect.state = kCallIdle;
    return effect;
}

bool CanChangeCall(QByteArrayView line, LineEnding ending)
{
    // True for exactly the lines CallLineEffectOf can act on: a +CLIP line, a ring, or a call end.
    if (line.startsWith("+CLIP:"))
        return true;
    // The verbose words read the same in either format; a numeric code is
    // taken in case the module speaks numeric results.
    const ModuleLine kind = ClassifyModuleLine(line, ending, ResultFormat::Numeric);
    return kind == ModuleLine::Ring || kind == ModuleLine::CallEnded;
}

bool CallCommandAccepted(const QString& reply, ResultFormat format)
{
    bool ok = false;
    bool error = false;
    // The callback returns true so the whole reply is scanned. A reply that holds both an OK and
    // an error result is refused, and so is an empty one.
    ForEachModuleLine(QStringView(reply), format, [&](const TextLine&, ModuleLine kind) {
        ok = ok || kind == ModuleLine::Ok;
        error = error || IsErrorResult(kind);
        return true;
    });
    return ok && !error;
}

QString CharsetOfCscsReply(const QString& reply)
{
    const qsizetype at = reply.indexOf(QLatin1String("+CSCS:"));
    if (at >= 0) {
        const qsizetype open = reply.indexOf(QLatin1Char('"'), at);
        const qsizetype close = open < 0 ? -1 : reply.indexOf(QLatin1Char('"'), open + 1);
        if (close > open)
            return reply.mid(open + 1, close - open - 1).toUpper();
    }
    return QStringLiteral("GSM");
}

namespace {

bool IsDialCharacter(QChar c)
{
    static const QString kDial = QStringLiteral("0123456789+*#ABCDPW,");
    // Upper-casing first lets the lower-case letters a to d, p and w pass as well.
    return kDial.contains(c.toUpper());
}

// Groups of `width` hex digits, each one character; false for anything else.
bool DecodeHexUnits(const QString& hex, int width, QString& out)
{
    // An empty string passes and appends nothing.
    if (hex.size() % width != 0)
        return false;
    for (qsizetype i = 0; i < hex.size(); i += width) {
        char16_t unit = 0;
        for (int k = 0; k < width; ++k) {
            const QChar c = hex[i + k];
            // Non-ASCII characters are rejected before the narrowing to char.
            const int v = c.unicode() < 0x80 ? HexDigitValue(char(c.unicode())) : -1;
            if (v < 0)
                return false;
            // The digits build up big-endian: "002B" at width 4 gives 0x002B, which is '+'.
            unit = char16_t(unit * 16 + v);
        }
        out.append(QChar(unit));
    }
    return true;
}

} // namespace

QString DecodeCallNumber(const QString& number, const QString& charset)
{
    QString decoded;
    const QString set = charset.toUpper();
    // In HEX form "3132" decodes to "12", and in UCS2 form "00310032" decodes to "12". Any other
    // charset is taken as it is.
    if (set == QLatin1String("HEX")) {
        // The digits and signs of a number are the same in the GSM alphabet.
        if (!DecodeHexUnits(number, 2, decoded))
            return {};
    } else if (set == QLatin1String("UCS2")) {
        if (!DecodeHexUnits(number, 4, decoded))
            return {};
    } else {
        decoded = number;
    }
    for (QChar c : decoded) {
        // A single character outside the dial set empties the whole result, the same way a bad hex
        // group does.
        if (!IsDialCharacter(c))
            return {};
    }
    return decoded;
}

QString CallCommand(const QString& number, int callState)
{
    if (callState == kCallIncoming)
        return QStringLiteral("ATA");
    // The trailing ';' makes ATD a voice call rather than a data call.
    return QStringLiteral("ATD") + number + QLatin1Char(';');
}

QString CallCommandNote(const QString& command)
{
    // Only the exact text "ATA" counts as answering; every other command is described as a dial.
    if (command == QLatin1String("ATA"))
        return QStringLiteral("/* Use ATA to answer */");
    return QStringLiteral("/* Use ") + command + QStringLiteral(" to dial up */");
}

QString CallTimeText(std::int64_t elapsedMs)
{
    // The milliseconds become seconds with two decimals: 1500 gives "Call Time:1.50 S".
    return QStringLiteral("Call Time:%1 S").arg(double(elapsedMs) * 0.001, 0, 'f', 2);
}

AudioFamily AudioFamilyOf(int moduleType, int subModel)
{
    if (moduleType == 0)
        return AudioFamily::Gsm;
    if (moduleType == 1 && subModel == 1)
        return AudioFamily::Rx50;
    if (moduleType == 1 && subModel == 2)
        return AudioFamily::Kv;
    // Every other pair falls through to Rx70, including module types other than 0 and 1.
    return AudioFamily::Rx70;
}

AudioRanges AudioRangesFor(AudioFamily family)
{
    AudioRanges r;
    switch (family) {
    case AudioFamily::Gsm:
        r.sideTone = {0, 255, 127, 1};
        r.micGain = {0, 15, 7, 1};
        r.volume = {0, 100, 50, 1};
        break;
    case AudioFamily::Rx50:
    case AudioFamily::Rx70:
        r.sideTone = {0, 65535, 32767, 1};
        // Rx50 and Rx70 differ only in the last field of the mic-gain setup, 10 against 1.
        r.micGain = {0, 65535, 32767, family == AudioFamily::Rx50 ? 10 : 1};
        r.secondMicGain = SpinSetup{0, 65535, 32767, 1};
        r.volume = {0, 7, 3, 1};
        r.showSecondMicGain = true;
        break;
    case AudioFamily::Kv:
        // Kv sets a second mic gain but leaves showSecondMicGain unset, unlike Rx50 and Rx70.
        r.sideTone = {-450, 200, 0, 1};
        r.micGain = {0, 15, 7, 1};
        r.secondMicGain = SpinSetup{0, 2, 1, 1};
        r.volume = {0, 100, 50, 1};
        break;
    }
    return r;
}

bool AudioChannelsFixed(AudioFamily family)
{
    return family == AudioFamily::Rx70;
}

std::optional<std::array<int, 3>> MicGainValues(AudioFamily family, int channel, int gain, int secondGain)
{
    switch (family) {
    case AudioFamily::Gsm:
        // A GSM module needs a chosen channel; with none, no values are sent at all.
        if (channel < 0)
            return std::nullopt;
        return std::array{channel, gain, 0};
    // Kv passes any negative channel on as -1 rather than refusing it.
    case AudioFamily::Kv: return std::array{channel < 0 ? -1 : channel, gain, 0};
    case AudioFamily::Rx50:
    // The Rx families always use channel 1 and send the second gain in place of the 0.
    case AudioFamily::Rx70: return std::array{1, gain, secondGain};
    }
    // Only reached for a family value outside the enum.
    return std::nullopt;
}

namespace {

// "+CLVL" of "AT+CLVL?" (the name a reply row starts with).
QString ReplyName(const QString& command)
{
    // The first two characters ("AT") are dropped, then everything from the first '=' or '?' is
    // cut: "AT+CLVL=5" gives "+CLVL".
    QString name = command.mid(2);
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[=?]")));
    return end < 0 ? name : name.left(end);
}

} // namespace

const QStringList* AudioValueRow(const QList<QStringList>& rows, const QString& command)
{
    const QString name = ReplyName(command);
    for (const QStringList& row : rows) {
        // The match ignores case and needs a name plus at least one value.
        if (row.size() >= 2 && row[0].compare(name, Qt::CaseInsensitive) == 0)
            return &row;
    }
    // Without a named match, the first row is used if it has a value. The pointer is valid only as
    // long as `rows` is not changed.
    if (!rows.isEmpty() && rows[0].size() >= 2)
        return &rows[0];
    return nullptr;
}

std::optional<int> AudioRowValue(const QStringList* row, qsizetype field)
{
    if (!row || field < 0 || field >= row->size())
        return std::nullopt;
    bool ok = false;
    // Decimal only. Text that is not a number, or does not fit an int, yields nullopt.
    const int value = (*row)[field].toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> AudioRowChannel(const QStringList* row)
{
    if (!row || row->size() < 2)
        return std::nullopt;
    // The field is searched for "0", then "1", then "2", and the first digit found wins: "20"
    // gives 0 and "12" gives 1.
    for (int channel : {0, 1, 2}) {
        if ((*row)[1].contains(QString::number(channel)))
            return channel;
    }
    return std::nullopt;
}

int AudioReadbackThread(ModemSession& session, const TaskGate::Token& token, const AudioReadbackSink& sink,
    const AudioCommandSet& set, AudioFamily family)
{
    if (sink.enableSetButtons)
        sink.enableSetButtons();
    // The token is checked through each send, so a closed gate stops the sequence.
    const RunningFlag running = [&token] { return token.Active(); };
    QList<QStringList> rows;
    const QStringList* row = nullptr;
    const auto ask = [&](const QString& command) {
        QStringList lines;
        rows.clear();
        if (SendAndParseLines(session, lines, rows, running, command, QStringLiteral("OK"), QStringLiteral("ERROR"),
                3000)
            != 0)
            return false;
        // `rows` is cleared before each send, so `row` is pointed again at the new reply here.
        row = AudioValueRow(rows, command);
        return true;
    };
    // A field that is there and is a number; anything else leaves the box alone.
    const auto deliver = [&](qsizetype field, int selector) {
        if (!sink.value)
            return;
        if (const std::optional<int> value = AudioRowValue(row, field))
            sink.value(selector, *value);
    };
    // The same single 0 argument is passed to every test and read form below.
    const std::array<int, 1> none{0};

    if (!ask(QStringLiteral("ATE1")) || !ask(set.audioChannel(kAudioTest, none))
        || !ask(set.audioChannel(kAudioRead, none)))
        return 1;
    if (!AudioChannelsFixed(family) && sink.checkChannel) {
        if (const std::optional<int> channel = AudioRowChannel(row))
            sink.checkChannel(*channel);
    }
    if (!ask(set.volume(kAudioRead, none)))
        return 1;
    deliver(1, kReadbackVolume);
    if (!ask(set.micGain(kAudioRead, none)))
        return 1;
    // GSM and Kv carry the mic gain in field 1; Rx50 and Rx70 carry the two gains in fields 2 and
    // 3.
    if (family == AudioFamily::Gsm || family == AudioFamily::Kv) {
        deliver(1, kReadbackMicGain);
    } else {
        deliver(2, kReadbackMicGain);
        deliver(3, kReadbackSecondMicGain);
    }
    if (!ask(set.sideTone(kAudioRead, none)))
        return 1;
    deliver(1, kReadbackSideTone);
    // Every path, whether it fails or completes, returns 1.
    return 1;
}

} // namespace ulv
