#pragma once

#include "serial/CommPortSettings.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <functional>
#include <vector>

namespace ulv {

class CFlatComboBox;
class CSkinButton;
class DropDownComboBox;

// "Serial port parameter set": the main port's six parameters. The caller copies
// its settings into m_settings before showing the dialog and copies them back
// after OK. With the port choice disabled (the GNSS page's NMEA port) it never
// writes commport.ini.
class CPortParamDlg : public QDialog {
    Q_OBJECT
public:
    // Shown in the dialog when no port is found.
    static constexpr const char* kNoPortText
        = "No serial port was found. Type the path of the module's port (for example /dev/ttyUSB0) into the Port box.";

    explicit CPortParamDlg(QWidget* parent = nullptr);
    ~CPortParamDlg() override;

    CommPortSettings m_settings;
    int m_bPortSelectable = 1;
    // Where OK saves; commport.ini of the data folder unless a caller says otherwise.
    QString m_strIniPath;

    // Refills the port list: every port found plus the paths typed into the
    // port box during this dialog; keeps the current choice.
    void FillPortList();
    bool SaveCommportIni() const;

    // A port offered: its path and what it is called ("Modem AT Port"), which
    // the list shows first, the path beside it.
    struct PortChoice {
        QString path;
        QString label;
    };
    // The ports offered; tests replace the source. The program's own leaves
    // out the GNSS page's NMEA ports, which are no main port.
    using PortLister = std::function<std::vector<PortChoice>()>;
    static PortLister SetPortLister(PortLister lister);
    // "label (path)", or the path alone when it has no label.
    static QString EntryText(const PortChoice& port);
    // The path of the port chosen or typed in the port box.
    QString ChosenPort() const;

    static const QStringList& BaudRates();

    DropDownComboBox* m_comboPort;
    CFlatComboBox* m_comboBaud;
    CFlatComboBox* m_comboDataBits;
    CFlatComboBox* m_comboStopBits;
    CFlatComboBox* m_comboParity;
    CFlatComboBox* m_comboFlow;
    CSkinButton* m_btnOk;
    CSkinButton* m_btnCancel;
    QLabel* m_labelNoPort;

    void accept() override; // OnOK

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void ReadSelections();
    // The note and the dialog's height follow whether any port was found.
    void ShowNoPortNote(bool show);

    // The list opens as wide as its widest entry; the box shows where its
    // text starts, and all of it in its tooltip.
    void FitPortList();
    void ShowChosenPortStart();

    QStringList m_typedPorts;
    bool m_bInitDone = false;
};

} // namespace ulv
