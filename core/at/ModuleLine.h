#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace ulv {

// What a line the module wrote says, for everything that reads the received
// stream for the module's own words: the waits, the reply checks, the
// character-set tracker, the SMS scripts and the reader of announced data.
enum class ModuleLine {
    Other,     // information text, an echo, the far end's data
    Ok,        // OK (ATV0: 0)
    Error,     // ERROR (4), +CME ERROR: <n>, +CMS ERROR: <n>
    Connect,   // CONNECT and CONNECT <text> (1)
    CallEnded, // NO CARRIER (3), NO DIALTONE (6), BUSY (7), NO ANSWER (8)
    Ring,      // RING (2), +CRING: <type>: a call comes in (no result)
    // The UMTS/HSPA family's IP stack: '+JIURC: "closed",<id>',
    // '+JIURC: "PDPdeact",<id>', and '+JIURC: "recv",<id>' (data wait in the
    // module; with a count after the id it heads data and is no line of its own).
    UmtsClosed,
    UmtsDeactivated,
    UmtsDataWaiting,
    // The GSM family's IP stack: CLOSED.
    GsmClosed,
};

// How a line ended. With ATV0 the module ends a result code with CR alone and
// information text with CR LF, so "0" on a line ended by LF is text (a
// message that reads "0"), not OK. A numeric code counts only after a lone CR.
enum class LineEnding { None, Cr, Lf };

// How the module words its results now: numeric only from ATV0 until ATV1 or
// a reset. While it speaks verbose results a line "0" or "3" is text or the
// far end's data, never a result.
enum class ResultFormat { Verbose, Numeric };

// The line without its ending (blanks and CRs around it are ignored).
// A reader that only pairs results with commands sent (never reads a message
// text or the far end's data) may take a numeric code on any line
// (numericOnAnyLine): some modules end them with CR LF in ATV0 too.
ModuleLine ClassifyModuleLine(QByteArrayView line, LineEnding ending, ResultFormat format,
    bool numericOnAnyLine = false);
ModuleLine ClassifyModuleLine(QStringView line, LineEnding ending, ResultFormat format);

// Ends the module's answer to a command.
bool IsFinalResult(ModuleLine line);
bool IsErrorResult(ModuleLine line);
// The IP stack's notice of the family (moduleType 0 GSM, else UMTS/HSPA).
bool IsConnectionNotice(ModuleLine line, int moduleType);

// One line of a text as the module ends lines: at LF (a CR before it belongs
// to the ending), or at a CR that no LF follows; the text's last line may
// have no ending yet.
struct TextLine {
    qsizetype start = 0;
    qsizetype length = 0; // without the ending
    qsizetype next = 0;   // where the next line starts
    LineEnding ending = LineEnding::None;
};
// The line that starts at `from` (< the text's size).
TextLine LineAt(QByteArrayView text, qsizetype from);
TextLine LineAt(QStringView text, qsizetype from);

// Every line of the text, classified, in order: fn(line, kind) returns false
// to stop.
template <class Text, class Fn>
void ForEachModuleLine(Text text, ResultFormat format, Fn fn)
{
    for (qsizetype at = 0; at < text.size();) {
        const TextLine line = LineAt(text, at);
        if (!fn(line, ClassifyModuleLine(text.sliced(line.start, line.length), line.ending, format)))
            return;
        at = line.next;
    }
}

} // namespace ulv
