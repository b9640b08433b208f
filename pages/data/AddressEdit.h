#pragma once

#include <QString>

class QLineEdit;

namespace ulv {

// Makes the edit take a dotted IPv4 address as an address control does:
// digits and dots only, at most four octets of three digits. An edit that
// would make an octet larger than 255 is refused with a message naming the
// field and the range; the text stays as it was.
void MakeAddressEdit(QLineEdit* edit, const QString& field);

// The message for an octet above 255 typed into the field.
QString AddressOctetMessage(const QString& field, const QString& octet);

} // namespace ulv
