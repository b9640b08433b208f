#pragma once

#include <QByteArray>
#include <QString>

namespace ulv {

enum class SmsPduType { Deliver, Submit, StatusReport };

// One SMS as the PDU codec sees it: what EncodeSmsSubmitPdu reads and what
// DecodeSmsPdu fills.
struct SmsPduRecord {
    // Service-centre digits, without type of address.
    QByteArray smscNumber;
    // The other party's digits: destination when sending, originator when
    // received. The type of address is not kept: an alphanumeric originator reads
    // as its semi-octet digits.
    QByteArray number;
    unsigned char pid = 0;
    // What the text is follows from it (ReadDataCoding): GSM 7-bit, 8-bit data or
    // UCS-2, with or without a class; reserved codings are 8-bit data.
    unsigned char dcs = 0;
    // The 14 service-centre time-stamp digits as the semi-octets give them (year,
    // month, day, hour, minute, second, zone; two each); empty for an SMS-SUBMIT.
    QByteArray timeStamp;
    // 7-bit: the septet codes as characters; 8-bit data and compressed data:
    // the bytes; UCS-2: UTF-8.
    QByteArray text;

    SmsPduType type = SmsPduType::Deliver;
    // A status report: number holds the recipient, timeStamp the time the
    // service centre took the message; these tell what became of it.
    unsigned char messageReference = 0;
    unsigned char status = 0;
    // When the status was reached, 14 digits as timeStamp.
    QByteArray dischargeTime;

    // Concatenation header of a decoded message (8- or 16-bit reference); parts
    // is 0 when there is none.
    int concatReference = 0;
    int concatParts = 0;
    int concatPart = 0;

    // Why the last decode failed, for the user: what was wrong, in which field
    // and what stood there; empty after a decode that succeeded. A failed decode
    // keeps the fields it read whole before the fault and leaves the others empty.
    QString failure;
};

} // namespace ulv
