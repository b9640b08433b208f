#pragma once

#include <QLineEdit>
#include <QString>

namespace ulv {

class DigitsValidator;

// An edit that takes only the digits 0-9 and is otherwise an ordinary line
// edit: selection, Home/End, undo, cut, copy and paste work as usual. A key
// that would put anything but a digit in is dropped (Shift+1 gives "!" and is
// dropped too); a paste holding anything but digits is refused whole. With a
// range set, an edit that would make the value larger than its maximum is
// refused with a message naming the field and the range.
class CDigitsOnlyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDigitsOnlyEdit(QWidget* parent = nullptr);

    // The field's name and range for the refusal message; the maximum is held
    // while typing, the minimum is for the user of the value to check, with
    // RangeMessage's words.
    void SetRange(const QString& field, int minimum, int maximum);
    // "\"<field>\" should be a number from <minimum> to <maximum>!"
    static QString RangeMessage(const QString& field, int minimum, int maximum);

    // False for a key press whose text would put a character other than a
    // digit into the edit; keys that insert nothing (moves, and shortcuts:
    // Ctrl or Meta held) pass.
    static bool Accepts(const QString& produced, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnInputRejected();

    DigitsValidator* m_validator;
    QString m_field;
    int m_minimum = 0;
};

} // namespace ulv
