#include "core/at/ModuleLine.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

using ulv::LineEnding;
using ulv::ModuleLine;
using ulv::ResultFormat;

TEST(ModuleLine, EachLineIsTheModulesOwnOrText)
{
    const LineEnding lf = LineEnding::Lf, cr = LineEnding::Cr, none = LineEnding::None;
    const struct {
        QByteArray line;
        LineEnding ending;
        ModuleLine kind;
        bool final;
        bool umtsNotice;
        bool gsmNotice;
        ResultFormat format = ResultFormat::Numeric; // as the module words its results
    } cases[] = {
        {"OK", lf, ModuleLine::Ok, true, false, false},
        {" OK \r", lf, ModuleLine::Ok, true, false, false},
        {"OK", none, ModuleLine::Ok, true, false, false},
        {"ERROR", lf, ModuleLine::Error, true, false, false},
        {"+CME ERROR: 10", lf, ModuleLine::Error, true, false, false},
        {"+CMS ERROR: 500", lf, ModuleLine::Error, true, false, false},
        {"+CME ERROR: SIM not inserted", cr, ModuleLine::Error, true, false, false},
        {"+CME ERROR: " + QByteArray(200, 'x'), lf, ModuleLine::Error, true, false, false},
        {"+CME ERRORS", lf, ModuleLine::Other, false, false, false},
        {"CONNECT", lf, ModuleLine::Connect, true, false, false},
        {"CONNECT 115200", lf, ModuleLine::Connect, true, false, false},
        {"CONNECTED", lf, ModuleLine::Other, false, false, false},
        {"NO CARRIER", lf, ModuleLine::CallEnded, true, false, false},
        {"BUSY", lf, ModuleLine::CallEnded, true, false, false},
        {"NO ANSWER", lf, ModuleLine::CallEnded, true, false, false},
        {"NO DIALTONE", lf, ModuleLine::CallEnded, true, false, false},
        // ATV0: a numeric code ends with a CR alone; on a line of text it is text.
        {"0", cr, ModuleLine::Ok, true, false, false},
        {"4", cr, ModuleLine::Error, true, false, false},
        {"1", cr, ModuleLine::Connect, true, false, false},
        {"3", cr, ModuleLine::CallEnded, true, false, false},
        {"7", cr, ModuleLine::CallEnded, true, false, false},
        {"2", cr, ModuleLine::Ring, false, false, false},
        {"0", lf, ModuleLine::Other, false, false, false},
        {"4", none, ModuleLine::Other, false, false, false},
        // Verbose: a digit on a line is text or the far end's data wherever it
        // stands; the words are the module's in either format.
        {"0", cr, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"3", cr, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"4", cr, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"2", cr, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"OK", cr, ModuleLine::Ok, true, false, false, ResultFormat::Verbose},
        {"NO CARRIER", lf, ModuleLine::CallEnded, true, false, false, ResultFormat::Verbose},
        {"+CME ERROR: 3", lf, ModuleLine::Error, true, false, false, ResultFormat::Verbose},
        {"CLOSED", lf, ModuleLine::GsmClosed, false, false, true, ResultFormat::Verbose},
        {"RING", lf, ModuleLine::Ring, false, false, false, ResultFormat::Verbose},
        {"RING", lf, ModuleLine::Ring, false, false, false},
        {"+CRING: VOICE", lf, ModuleLine::Ring, false, false, false, ResultFormat::Verbose},
        {"RINGING", lf, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"BRING IT", lf, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"NO CARRIER PIGEON", lf, ModuleLine::Other, false, false, false, ResultFormat::Verbose},
        {"+JIURC: \"closed\",0", lf, ModuleLine::UmtsClosed, false, true, false},
        {"+JIURC: \"CLOSED\",1", lf, ModuleLine::UmtsClosed, false, true, false},
        {"+JIURC: \"PDPdeact\",0", lf, ModuleLine::UmtsDeactivated, false, true, false},
        {"+JIURC: \"recv\",0", lf, ModuleLine::UmtsDataWaiting, false, true, false},
        // A push's header: its data follow on the same line.
        {"+JIURC: \"recv\",0,20", lf, ModuleLine::Other, false, false, false},
        {"+JIURC: \"closed\"", lf, ModuleLine::Other, false, false, false},
        {"CLOSED", lf, ModuleLine::GsmClosed, false, false, true},
        {"closed", lf, ModuleLine::Other, false, false, false},
        {"BOOK", lf, ModuleLine::Other, false, false, false},
        {"OK then", lf, ModuleLine::Other, false, false, false},
        {"MY ERROR", lf, ModuleLine::Other, false, false, false},
        {"+COPS: 0,0,\"ERROR NET\",2", lf, ModuleLine::Other, false, false, false},
        {"", lf, ModuleLine::Other, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.left(40).toStdString());
        EXPECT_EQ(ulv::ClassifyModuleLine(QByteArrayView(c.line), c.ending, c.format), c.kind);
        EXPECT_EQ(ulv::ClassifyModuleLine(QStringView(QString::fromLatin1(c.line)), c.ending, c.format), c.kind);
        EXPECT_EQ(ulv::IsFinalResult(c.kind), c.final);
        EXPECT_EQ(ulv::IsConnectionNotice(c.kind, 1), c.umtsNotice);
        EXPECT_EQ(ulv::IsConnectionNotice(c.kind, 0), c.gsmNotice);
    }
    // Only ASCII lines are the module's.
    EXPECT_EQ(ulv::ClassifyModuleLine(QStringView(u"ÖK"), lf, ulv::ResultFormat::Numeric), ModuleLine::Other);
    // A reader that only pairs results with commands takes a numeric code on any line.
    EXPECT_EQ(ulv::ClassifyModuleLine(QByteArrayView("0"), lf, ResultFormat::Numeric, true), ModuleLine::Ok);
    // ... only while the module speaks them.
    EXPECT_EQ(ulv::ClassifyModuleLine(QByteArrayView("0"), cr, ResultFormat::Verbose, true), ModuleLine::Other);

    // A reply walked line by line: an echo ends with its CR, ATV0 results
    // follow each other with no LF, a CR before an LF belongs to the ending.
    // Under verbose results the same CR-ended digits are text.
    const QByteArray reply = "AT+CPIN?\r\r\n+CPIN: READY\r\n\r\nOK\r\n0\r4\rtext 0\r\n0\r\nCLOSED";
    const ModuleLine o = ModuleLine::Other;
    const struct {
        ResultFormat format;
        std::vector<ModuleLine> kinds;
    } walks[] = {
        {ResultFormat::Numeric, {o, o, o, o, ModuleLine::Ok, ModuleLine::Ok, ModuleLine::Error, o, o, ModuleLine::GsmClosed}},
        {ResultFormat::Verbose, {o, o, o, o, ModuleLine::Ok, o, o, o, o, ModuleLine::GsmClosed}},
    };
    for (const auto& w : walks) {
        std::vector<ModuleLine> kinds;
        std::vector<QByteArray> lines;
        ulv::ForEachModuleLine(QByteArrayView(reply), w.format, [&](const ulv::TextLine& line, ModuleLine kind) {
            lines.push_back(reply.mid(line.start, line.length));
            kinds.push_back(kind);
            return true;
        });
        EXPECT_EQ(lines, (std::vector<QByteArray>{"AT+CPIN?", "", "+CPIN: READY", "", "OK", "0", "4", "text 0", "0",
                             "CLOSED"}));
        EXPECT_EQ(kinds, w.kinds);
    }
}
