/*
 * Wraps the dialogs of the File commands and the log commands so that callers get a plain path
 * back. Each chooser builds a CFileDialog_englishtext: true with the must-exist flag to open,
 * false with the overwrite prompt to save, and a filter of "description|pattern" pairs ended by
 * "||". It runs the dialog modally and returns the chosen path. RunPrintDialog runs Qt's print
 * dialog on the caller's printer.
 */
#include "ui/controls/FrameFileChooser.h"

#include "ui/controls/CFileDialog_englishtext.h"

#include <QPrintDialog>
#include <QPrinter>

namespace ulv {

QString ChooseSaveLogPath(QWidget* parent, const QString& proposed)
{
    CFileDialog_englishtext dlg(false, QStringLiteral(" "), proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                QStringLiteral("(*.*)|*.*||"), parent);
    // Any result but IDOK, such as a cancel, yields an empty QString, which callers take as no
    // choice.
    if (dlg.DoModal() != IDOK)
        return {};
    return dlg.GetPathName();
}

QString ChooseReloadLogPath(QWidget* parent)
{
    CFileDialog_englishtext dlg(true, QString(), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                                QStringLiteral("txt files (*.txt)|*.txt|||"), parent);
    if (dlg.DoModal() != IDOK)
        return {};
    return dlg.GetPathName();
}

// The document's own dialogs: all files, the usual overwrite question.
QString ChooseOpenDocumentPath(QWidget* parent)
{
    CFileDialog_englishtext dlg(true, QString(), QString(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                                QStringLiteral("All Files (*.*)|*.*||"), parent);
    if (dlg.DoModal() != IDOK)
        return {};
    return dlg.GetPathName();
}

QString ChooseSaveDocumentPath(QWidget* parent, const QString& proposed)
{
    CFileDialog_englishtext dlg(false, QString(), proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                                QStringLiteral("All Files (*.*)|*.*||"), parent);
    if (dlg.DoModal() != IDOK)
        return {};
    return dlg.GetPathName();
}

bool RunPrintDialog(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dlg(&printer, parent);
    // On Accepted, the dialog has already written the user's choices into the caller's printer,
    // ready to print.
    return dlg.exec() == QDialog::Accepted;
}

} // namespace ulv
