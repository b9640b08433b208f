#include "ui/controls/CDialRichEdit.h"

#include "ui/core/KeyFilters.h"

#include <QKeyEvent>

namespace ulv {

CDialRichEdit::CDialRichEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    // A number holds no tab: Tab goes on to the next control, as in a line edit.
    setTabChangesFocus(true);
}

void CDialRichEdit::keyPressEvent(QKeyEvent* event)
{
    if (!DialKeyAccepted(event->key(), event->modifiers(), event->text())) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

} // namespace ulv
