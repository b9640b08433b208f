#include "pages/data/AddressEdit.h"

#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QValidator>

namespace ulv {

namespace {

// The dotted form, and no octet above 255. It remembers the octet it last
// refused for being too large, so the edit can say so; a stray character is
// refused without a word, as a key that does nothing.
class AddressValidator : public QValidator {
public:
    explicit AddressValidator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int&) const override
    {
        static const QRegularExpression dotted(QStringLiteral(R"(^(\d{1,3})?(\.\d{0,3}){0,3}$)"));
        m_refusedOctet.clear();
        if (!dotted.match(input).hasMatch())
            return Invalid;
        const QStringList octets = input.split(QLatin1Char('.'));
        bool complete = octets.size() == 4;
        for (const QString& octet : octets) {
            if (octet.toInt() > 255) {
                m_refusedOctet = octet;
                return Invalid;
            }
            complete = complete && !octet.isEmpty();
        }
        return complete ? Acceptable : Intermediate;
    }

    mutable QString m_refusedOctet;
};

} // namespace

QString AddressOctetMessage(const QString& field, const QString& octet)
{
    return QStringLiteral("%1 is not a valid entry for \"%2\". Please specify a value between 0 and 255.")
        .arg(octet, field);
}

void MakeAddressEdit(QLineEdit* edit, const QString& field)
{
    auto* validator = new AddressValidator(edit);
    edit->setValidator(validator);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, validator, field] {
        const QString octet = validator->m_refusedOctet;
        if (octet.isEmpty())
            return;
        validator->m_refusedOctet.clear();
        // Told once the edit has put its text back. A text the program set
        // stays as set (it is checked where it is used), and is no typing.
        const QString refused = edit->text();
        QMetaObject::invokeMethod(edit, [edit, field, octet, refused] {
            if (edit->text() != refused)
                ShowMessageBox(AddressOctetMessage(field, octet), MB_ICONWARNING);
        }, Qt::QueuedConnection);
    });
}

} // namespace ulv
