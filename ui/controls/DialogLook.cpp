/*
 * Gives dialogs a shared grey look and widens their text controls to fit their texts. Both
 * functions change only the widget passed in, or its direct children.
 */
#include "ui/controls/DialogLook.h"

#include "ui/controls/WinLook.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

namespace ulv {

void ApplyDialogLook(QWidget* dialog)
{
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, ColorRefToQColor(0xCDCDCD));
    pal.setColor(QPalette::WindowText, ColorRefToQColor(0x333399));
    dialog->setPalette(pal);
    // Without auto-fill the dialog would not paint its Window colour, and the grey would not show.
    dialog->setAutoFillBackground(true);
}

void WidenBoxesToTexts(QWidget* dialog)
{
    // Only direct children are visited, so controls inside group boxes or other containers stay as
    // they are.
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool textBox = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)
                             || (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty());
        if (!textBox)
            continue;
        const int needed = w->sizeHint().width();
        // Only the width grows; position and height stay, and a box already wide enough is left
        // alone.
        if (w->width() < needed)
            w->resize(needed, w->height());
    }
}

} // namespace ulv
