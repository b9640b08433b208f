#include "ui/controls/CDigitsOnlyEdit.h"

#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QPointer>
#include <QValidator>
#include <limits>

namespace ulv {

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// Digits only, and no value above the maximum. It remembers why it last
// refused a text, so that the edit can tell a value out of range (which
// deserves a word) from a stray character (which does not).
class DigitsValidator : public QValidator {
public:
    explicit DigitsValidator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int&) const override
    {
        m_refusedAboveMaximum = false;
        qint64 value = 0;
        for (QChar c : input) {
            if (!IsAsciiDigit(c))
                return Invalid;
            // Leading zeros add no length to the value.
            value = std::min<qint64>(value * 10 + (c.unicode() - '0'), qint64(std::numeric_limits<int>::max()) + 1);
        }
        if (!input.isEmpty() && value > m_maximum) {
            m_refusedAboveMaximum = true;
            return Invalid;
        }
        return Acceptable;
    }

    int m_maximum = std::numeric_limits<int>::max();
    mutable bool m_refusedAboveMaximum = false;
};

CDigitsOnlyEdit::CDigitsOnlyEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_validator(new DigitsValidator(this))
{
    setValidator(m_validator);
    connect(this, &QLineEdit::inputRejected, this, &CDigitsOnlyEdit::OnInputRejected);
}

void CDigitsOnlyEdit::SetRange(const QString& field, int minimum, int maximum)
{
    m_field = field;
    m_minimum = minimum;
    m_validator->m_maximum = maximum;
}

QString CDigitsOnlyEdit::RangeMessage(const QString& field, int minimum, int maximum)
{
    return QStringLiteral("\"%1\" should be a number from %2 to %3!").arg(field).arg(minimum).arg(maximum);
}

bool CDigitsOnlyEdit::Accepts(const QString& produced, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    for (QChar c : produced)
        if (c.isPrint() && !IsAsciiDigit(c))
            return false;
    return true;
}

void CDigitsOnlyEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts (Ctrl+A, Ctrl+V) and moves are the line edit's to handle; it
    // inserts nothing for them.
    if (!Accepts(event->text(), event->modifiers())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CDigitsOnlyEdit::OnInputRejected()
{
    if (!m_validator->m_refusedAboveMaximum || m_field.isEmpty())
        return;
    m_validator->m_refusedAboveMaximum = false;
    // Told once the edit has put its text back. A text the program set stays
    // as set (it is checked where it is used), and is no typing.
    const QString refused = text();
    QPointer<CDigitsOnlyEdit> self(this);
    QMetaObject::invokeMethod(this, [self, refused] {
        if (self && self->text() != refused)
            ShowMessageBox(RangeMessage(self->m_field, self->m_minimum, self->m_validator->m_maximum), MB_ICONWARNING);
    }, Qt::QueuedConnection);
}

} // namespace ulv
