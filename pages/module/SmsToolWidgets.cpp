/*
 * Helpers that build the SMS page's tool dialogs and append text to the page's message box.
 * Positions and sizes are given in dialog units and scaled to pixels by Dlu. Each Add helper
 * parents its widget to the dialog and places it there.
 */
#include "pages/module/SmsToolWidgets.h"

#include "pages/module/CTestItemDlg_sms.h"
#include "ui/controls/DialogLook.h"
#include "ui/controls/CHexRichEdit.h"
#include "ui/controls/CSkinButton.h"

#include <QDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTextCursor>
#include <algorithm>

namespace ulv::SmsToolWidgets {

// Integer scaling that truncates: Dlu(10, 8, 20, 12) gives QRect(15, 13, 30, 19), since 12 * 13 /
// 8 = 19.5 becomes 19. A width or height of 0 still yields 1.
QRect Dlu(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 13 / 8, std::max(1, w * 3 / 2), std::max(1, h * 13 / 8));
}

void SetUpDialog(QDialog* dialog, const QString& objectName, const QString& caption, int widthDlu, int heightDlu)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    dialog->setFont(QFont(QStringLiteral("Arial Unicode MS"), 8));
    ApplyDialogLook(dialog);
    dialog->setFixedSize(Dlu(0, 0, widthDlu, heightDlu).size());
}

QLabel* AddLabel(QWidget* dialog, const QString& text, int x, int y, int w, int h)
{
    auto* label = new QLabel(text, dialog);
    QRect place = Dlu(x, y, w, h);
    // Our font runs a little wider than the one the sizes were made for.
    place.setWidth(std::max(place.width(), label->sizeHint().width()));
    label->setGeometry(place);
    return label;
}

QRadioButton* AddRadio(QWidget* dialog, const QString& text, int x, int y, int w, int h)
{
    auto* radio = new QRadioButton(text, dialog);
    radio->setGeometry(Dlu(x, y, w, h));
    return radio;
}

CSkinButton* AddButton(QWidget* dialog, const QString& text, int x, int y, int w, int h)
{
    auto* button = new CSkinButton(text, dialog);
    button->setGeometry(Dlu(x, y, w, h));
    // Keeps a focused button from becoming the dialog's default, so Enter does not press it.
    button->setAutoDefault(false);
    return button;
}

void AppendToSmsMessageBox(const QString& text)
{
    // No-op while no SMS page exists.
    if (!g_pSmsPage)
        return;
    CHexRichEdit* box = g_pSmsPage->m_editMessage;
    // The cursor is moved to the end first, so the text goes after the existing content wherever
    // the user's caret was.
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    box->insertPlainText(text);
}

} // namespace ulv::SmsToolWidgets
