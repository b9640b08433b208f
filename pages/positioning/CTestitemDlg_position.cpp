/*
 * Runs the positioning page: APN fields with PDP activate and deactivate, a cell-based "Get
 * position", a hidden manual-position block, two map views (one per provider), and the import of a
 * terminal log for replay. Each long action goes through m_workers.Start, which runs a locate or
 * context call on the ModemSession away from the GUI. The result comes back through Gui::Post,
 * guarded by a QPointer, to a *Ended method that re-enables the buttons. Shared state lives
 * outside the page: g_cellPosition, g_replayPositions and the atomic
 * theApp.m_bLocatorContextActive. The map views appear on the page's first show or the first
 * navigate, whichever comes first.
 */
#include "pages/positioning/CTestitemDlg_position.h"

#include "core/at/ModemSession.h"
#include "core/at/TerminalOutput.h"
#include "core/text/CommandFieldCheck.h"
#include "ui/pages/PageHost.h"
#include "pages/PageSession.h"
#include "pages/positioning/CMapDlg.h"
#include "pages/positioning/core/MapDefaults.h"
#include "platform/Gui.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "state/CUlvenscopeApp.h"
#include "ui/controls/FrameFileChooser.h"
#include "state/SysParams.h"
#include "ui/controls/CImageButton.h"
#include "ui/controls/CSkinButton.h"
#include "ui/maps/CWebBrowser2.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>

namespace ulv {

// The last position a locate produced. It is reset at every locate start and set on the GUI thread
// when a Position result is posted.
CellPositionRecord g_cellPosition;
// The positions parsed from the last imported replay file. It is emptied at every import, even
// when the file then cannot be read.
std::vector<ReplayPosition> g_replayPositions;

namespace {

// The INI section that holds the APN, user, password, MCC and MNC.
const QString kSection = QStringLiteral("MorvLocator");
// Shown when the zoom edit does not hold a whole number from 1 to 20.
const QString kZoomWrong = QStringLiteral("The parameter of zoom is wrong!\r\nThe right range is from 1 to 20.");
// A replay file is a terminal log; anything larger is not one.
constexpr qint64 kMaxReplayBytes = 256 * 1024 * 1024;

// A fixed-height (22) label. A null id leaves the object name unset.
QLabel* Label(QWidget* parent, const QString& text, const char* id, int x, int y, int w)
{
    auto* l = new QLabel(text, parent);
    if (id)
        l->setObjectName(QString::fromLatin1(id));
    l->setGeometry(x, y, w, 22);
    return l;
}

QLineEdit* Edit(QWidget* parent, const char* id, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(id));
    e->setGeometry(x, y, w, 22);
    return e;
}

// Buttons are 26 high and 90 wide unless a width is given.
CSkinButton* Button(QWidget* parent, const QString& text, const char* id, int x, int y, int w = 90)
{
    auto* b = new CSkinButton(text, parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setGeometry(x, y, w, 26);
    return b;
}

// Icon buttons are 26 by 26 and start hidden.
CImageButton* IconButton(QWidget* parent, const char* id, const QString& tip, int x, int y)
{
    auto* b = new CImageButton(parent);
    b->setObjectName(QString::fromLatin1(id));
    b->setGeometry(x, y, 26, 26);
    b->SetTooltipText(tip);
    b->hide();
    return b;
}

} // namespace

CTestitemDlg_position::CTestitemDlg_position(QWidget* parent)
    : PageDialog(QStringLiteral("CTestitemDlg_position"), parent)
    , m_dManualLatitude(kDefaultPlaceLatitude)
    , m_dManualLongitude(kDefaultPlaceLongitude)
{
    // Map script calls go through this member rather than calling CallPageScript directly, so the
    // one function can be swapped.
    m_callPageScript = [](CWebBrowser2* b, const QString& f, const QStringList& a, QVariant* r) {
        return CallPageScript(b, f, a, r);
    };
    // A saved terminal log: the same chooser as the terminal's own reload.
    m_chooseReplayFile = [this] { return ChooseReloadLogPath(this); };

    // Fixed pixel layout. The object names are the numeric control ids.
    Label(this, QStringLiteral("Access Point Name:"), "1169l", 16, 12, 130);
    m_editApn = Edit(this, "1169", 130, 12, 150);
    Label(this, QStringLiteral("User name:"), nullptr, 16, 40, 130);
    m_editUser = Edit(this, "1027", 130, 40, 150);
    Label(this, QStringLiteral("User password:"), nullptr, 16, 68, 130);
    m_editPassword = Edit(this, "1324", 130, 68, 150);
    m_btnRecommendApn = IconButton(this, "1460", QStringLiteral("Select APN that are recommended!"), 284, 10);
    m_btnPdpAct = Button(this, QStringLiteral("PDP ACT"), "1043", 316, 12);
    m_btnPdpDeact = Button(this, QStringLiteral("DEACT"), "1044", 316, 44);

    Label(this, QStringLiteral("Latitude:"), "1179l", 16, 104, 66);
    m_editLatitude = Edit(this, "1179", 82, 104, 110);
    // The shown coordinates are read-only; only a successful locate writes them.
    m_editLatitude->setReadOnly(true);
    Label(this, QStringLiteral("Longitude:"), "1180l", 206, 104, 70);
    m_editLongitude = Edit(this, "1180", 276, 104, 110);
    m_editLongitude->setReadOnly(true);
    m_btnGetPosition = Button(this, QStringLiteral("Get position"), "1184", 16, 134, 100);

    // The manual-position block, hidden in the page.
    m_checkHandLocate = new QCheckBox(QStringLiteral("HandLocate"), this);
    m_checkHandLocate->setObjectName(QStringLiteral("1178"));
    m_checkHandLocate->setGeometry(460, 12, 100, 22);
    m_editManualLatitude = Edit(this, "1181", 460, 40, 90);
    m_editManualLongitude = Edit(this, "1182", 560, 40, 90);
    auto* zoomLabel = Label(this, QStringLiteral("Zoom"), "1459", 460, 68, 40);
    m_editZoom = Edit(this, "1183", 500, 68, 50);
    m_btnLocate = Button(this, QStringLiteral("Locate"), "1185", 560, 66, 70);
    m_btnBigMap = IconButton(this, "1388", QStringLiteral("Show Googlemap in a bigger dialog!"), 640, 66);
    m_btnGetPositionHidden = Button(this, QStringLiteral("GetPosition"), "1186", 560, 10, 80);
    // The hidden block is still built and filled, because Get position reads its zoom edit and Big
    // map falls back to m_nZoom.
    for (QWidget* w : std::initializer_list<QWidget*>{m_checkHandLocate, m_editManualLatitude, m_editManualLongitude,
             zoomLabel, m_editZoom, m_btnLocate, m_btnGetPositionHidden})
        w->hide();
    // Only what makes a number: digits, the point and (for the coordinates) a minus.
    m_editManualLatitude->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), this));
    m_editManualLongitude->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]*")), this));
    // The zoom validator allows a point, so "1.5" gets through the edit but fails toInt in
    // OnButtonGetPosition and draws kZoomWrong.
    m_editZoom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    m_editManualLatitude->setText(QString::number(m_dManualLatitude, 'f', 6));
    m_editManualLongitude->setText(QString::number(m_dManualLongitude, 'f', 6));
    // The hidden zoom edit starts at m_nZoom, so Get position reads this value back unless it is
    // edited.
    m_editZoom->setText(QString::number(m_nZoom));

    // The map area spans y 170 to 570; the replay row sits below it at y 582 to 608.
    QRect map(16, 170, 400, 400);
    m_mapPlaceholder = Label(this, QString(), "1177", map.x(), map.y(), map.width());
    m_mapPlaceholder->setFixedHeight(map.height());
    m_mapPlaceholder->hide();
    auto* replayLabel = Label(this, QStringLiteral("The path of replaying data:"), "1384", 16, 582, 170);
    m_editReplayPath = Edit(this, "1385", 16, 608, 300);
    m_editReplayPath->setReadOnly(true);
    m_btnImport = Button(this, QStringLiteral("Import"), "1386", 326, 606);

    // A small screen keeps the map shorter and pulls the replay row up with it.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().height() <= 800) {
        m_bSmallScreen = true;
        // Worked example: bottom 570, shortened int(570*0.85) = 484, d = 86. The map becomes
        // 484-170 = 314 high and the replay row moves up 86 (the label from 582 to 496).
        const int bottom = map.y() + map.height();
        const int shortened = int(bottom * 0.85);
        const int d = bottom - shortened;
        map.setHeight(shortened - map.y());
        for (QWidget* w : std::initializer_list<QWidget*>{m_editReplayPath, m_btnImport, replayLabel})
            w->move(w->x(), w->y() - d);
    }
    // The placeholder takes the final, possibly shortened rectangle.
    m_mapPlaceholder->setGeometry(map);

    // Kept so the browsers made later in EnsureBrowsers cover the same area.
    m_mapRect = map;

    // setChecked emits no clicked, so OnHandLocate is called directly to disable the manual fields
    // to match the unchecked box.
    m_checkHandLocate->setChecked(false);
    OnHandLocate();
    // No context exists yet, so there is nothing to deactivate.
    m_btnPdpDeact->setEnabled(false);
    for (CSkinButton* b : {m_btnGetPosition, m_btnLocate, m_btnImport, m_btnPdpAct, m_btnPdpDeact})
        b->BuildDialogSkin();
    // Fills the APN fields from the INI file; the APN falls back to "CMNET" when none is saved.
    LoadLocatorSettings();
    ApplyModuleType();

    connect(m_btnGetPosition, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonGetPosition);
    connect(m_btnPdpAct, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonPdpAct);
    connect(m_btnPdpDeact, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonPdpDeact);
    connect(m_btnImport, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonImport);
    connect(m_btnBigMap, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonBigMap);
    connect(m_btnLocate, &QPushButton::clicked, this, &CTestitemDlg_position::OnButtonLocate);
    connect(m_checkHandLocate, &QCheckBox::clicked, this, &CTestitemDlg_position::OnHandLocate);
}

CTestitemDlg_position::~CTestitemDlg_position() = default;

ModemSession& CTestitemDlg_position::Session() const { return PageSession(); }

bool CTestitemDlg_position::CanStart() const { return PageCanStartTask(); }

// Only type 0 is touched; other types keep Get position as it was.
void CTestitemDlg_position::ApplyModuleType()
{
    // The GSM family locates only through a context of its own: "Get position"
    // waits for PDP ACT.
    if (GetModuleType() == 0)
        m_btnGetPosition->setEnabled(theApp.m_bLocatorContextActive.load() != 0);
}

// A map type change is handled first, then the event goes on to the base class.
void CTestitemDlg_position::customEvent(QEvent* event)
{
    if (event->type() == kMapTypeChangedEvent)
        OnMapTypeChanged();
    PageDialog::customEvent(event);
}

// The base show runs first, then the browsers are made (only once).
void CTestitemDlg_position::showEvent(QShowEvent* event)
{
    PageDialog::showEvent(event);
    EnsureBrowsers();
}

// The browsers come with the page's first show: a program that never opens the
// locator starts no browser for it.
void CTestitemDlg_position::EnsureBrowsers()
{
    // Both browsers are created together, so a non-null first one means the second exists too.
    if (m_browserFirst)
        return;
    m_browserFirst = new CWebBrowser2(this);
    m_browserFirst->setObjectName(QStringLiteral("2000"));
    m_browserSecond = new CWebBrowser2(this);
    m_browserSecond->setObjectName(QStringLiteral("2001"));
    for (CWebBrowser2* b : {m_browserFirst, m_browserSecond})
        b->setGeometry(m_mapRect);
    // An empty file name leaves that view unloaded.
    if (!theApp.m_strGoogleMapFile.isEmpty())
        m_browserFirst->Navigate(theApp.m_strGoogleMapFile);
    if (!theApp.m_strBaiduMapFile.isEmpty())
        m_browserSecond->Navigate(theApp.m_strBaiduMapFile);
    ShowSelectedProvider();
}

// --- Map

void CTestitemDlg_position::ShowSelectedProvider()
{
    if (!m_browserFirst)
        return;
    // UseGoogleMap equal to 1 selects the first view; any other value selects the second.
    const bool first = g_sysParams.UseGoogleMap == 1;
    m_browserFirst->setVisible(first);
    m_browserSecond->setVisible(!first);
}

void CTestitemDlg_position::OnMapTypeChanged()
{
    // Browsers not made yet open on the chosen provider when the page first shows.
    if (!m_browserFirst)
        return;
    ShowSelectedProvider();
    // Only the chosen provider's view is reloaded.
    if (g_sysParams.UseGoogleMap == 1)
        m_browserFirst->Navigate(theApp.m_strGoogleMapFile);
    else
        m_browserSecond->Navigate(theApp.m_strBaiduMapFile);
}

// Creates the browsers if needed, so this works before the page has ever been shown.
void CTestitemDlg_position::NavigateMap(const QString& file)
{
    EnsureBrowsers();
    m_browserFirst->Navigate(file);
}

void CTestitemDlg_position::Navigate2(const QString& url)
{
    EnsureBrowsers();
    m_browserFirst->Navigate2(QUrl(url));
}

// The provider picks both the view and the argument form: MapPositionArguments gets true for the
// first provider and false for the second.
void CTestitemDlg_position::ShowCellPosition(double latitude, double longitude)
{
    if (g_sysParams.UseGoogleMap == 1)
        m_callPageScript(m_browserFirst, QStringLiteral("ggetposition"),
            MapPositionArguments(true, latitude, longitude), nullptr);
    else
        m_callPageScript(m_browserSecond, QStringLiteral("ggetposition"),
            MapPositionArguments(false, latitude, longitude), nullptr);
}

// Marks exist only on the second provider's map; with the first provider this does nothing.
void CTestitemDlg_position::AddMark(double latitude, double longitude)
{
    if (g_sysParams.UseGoogleMap == 1)
        return;
    m_callPageScript(m_browserSecond, QStringLiteral("addMark"), MapPositionArguments(false, latitude, longitude),
        nullptr);
}

void CTestitemDlg_position::OnCellPosition()
{
    ShowCellPosition(g_cellPosition.latitude, g_cellPosition.longitude);
}

// The manual fields and Locate are enabled exactly while HandLocate is checked.
void CTestitemDlg_position::OnHandLocate()
{
    const bool on = m_checkHandLocate->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_editManualLatitude, m_editManualLongitude, m_editZoom, m_btnLocate})
        w->setEnabled(on);
}

// Marks the fixed test place, not the values in the manual edits.
void CTestitemDlg_position::OnButtonLocate()
{
    AddMark(kLocateTestLatitude, kLocateTestLongitude);
}

void CTestitemDlg_position::OnButtonBigMap()
{
    QVariant value;
    int zoom = m_nZoom;
    // The zoom is the page's answer masked to its low 8 bits when the script call returns nonzero;
    // otherwise it is m_nZoom.
    if (m_callPageScript(m_browserFirst, QStringLiteral("ggetzoom"), {}, &value))
        zoom = value.toInt() & 0xFF;
    // The map type is 0 for "roadmap" and 3 for any other answer or a failed call.
    int mapType = 3;
    if (m_callPageScript(m_browserFirst, QStringLiteral("ggetMapTypeId"), {}, &value))
        mapType = value.toString() == QLatin1String("roadmap") ? 0 : 3;
    bool latOk = false, lngOk = false;
    double latitude = m_editLatitude->text().trimmed().toDouble(&latOk);
    double longitude = m_editLongitude->text().trimmed().toDouble(&lngOk);
    // Empty or out-of-range coordinates fall back to the default place: a latitude of "95" or an
    // empty edit both give the default.
    if (!latOk || !lngOk || latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) {
        latitude = kDefaultPlaceLatitude;
        longitude = kDefaultPlaceLongitude;
    }
    CMapDlg dlg(this);
    dlg.m_nZoom = zoom;
    dlg.m_nMapType = mapType;
    dlg.m_dLatitude = latitude;
    dlg.m_dLongitude = longitude;
    dlg.exec();
}

// --- Get position

void CTestitemDlg_position::OnButtonGetPosition()
{
    // The coordinates are cleared before the CanStart check, so a refused start also leaves them
    // empty.
    m_editLatitude->clear();
    m_editLongitude->clear();
    if (!CanStart())
        return;
    bool ok = false;
    const int zoom = m_editZoom->text().trimmed().toInt(&ok);
    // For example "21" or "0" shows kZoomWrong and starts nothing, while "7" sets m_nZoom to 7
    // before the locate.
    if (!ok || zoom < 1 || zoom > 20) {
        ShowMessageBox(kZoomWrong);
        return;
    }
    m_nZoom = zoom;
    StartLocate(&CellLocate);
}

// Same as Get position but with GPS and no zoom check.
void CTestitemDlg_position::GpsLocateThread()
{
    if (!CanStart())
        return;
    StartLocate(&GpsLocate);
}

// Runs locate on a worker. The posted lambda checks the QPointer so a page destroyed meanwhile is
// left alone. A Position outcome fills the edits and g_cellPosition and shows it on the map. Every
// outcome ends in LocateEnded.
void CTestitemDlg_position::StartLocate(LocateResult (*locate)(ModemSession&, const TaskGate::Token&))
{
    QPointer<CTestitemDlg_position> self(this);
    ModemSession& session = Session();
    // The reset happens before Start, so it holds even when Start refuses.
    g_cellPosition = {};
    const bool started = m_workers.Start([self, &session, locate](TaskGate::Token& t) {
        const LocateResult r = locate(session, t);
        Gui::Post([self, r] {
            if (!self)
                return;
            if (r.outcome == LocateOutcome::Position) {
                self->m_editLatitude->setText(r.position.latitudeText);
                self->m_editLongitude->setText(r.position.longitudeText);
                g_cellPosition = {r.position.latitude, r.position.longitude};
                self->OnCellPosition();
            }
            self->LocateEnded();
        });
    });
    // Buttons are disabled only when the task really started; otherwise nothing would re-enable
    // them.
    if (started) {
        m_btnBigMap->setEnabled(false);
        m_btnImport->setEnabled(false);
        m_btnGetPosition->setEnabled(false);
    }
}

// Locate is re-enabled only when HandLocate is checked, matching OnHandLocate.
void CTestitemDlg_position::LocateEnded()
{
    m_btnBigMap->setEnabled(true);
    m_btnImport->setEnabled(true);
    if (m_checkHandLocate->isChecked())
        m_btnLocate->setEnabled(true);
    m_btnGetPosition->setEnabled(true);
}

// --- Replay

void CTestitemDlg_position::OnButtonImport()
{
    // No chooser or a cancelled choice gives an empty path, and the import is skipped with the
    // path edit unchanged.
    const QString path = m_chooseReplayFile ? m_chooseReplayFile() : QString();
    if (path.isEmpty())
        return;
    ImportReplayFile(path);
}

void CTestitemDlg_position::ImportReplayFile(const QString& path)
{
    // The path is shown and the list emptied before the open, so a failed open leaves the path
    // visible and no positions.
    m_editReplayPath->setText(path);
    g_replayPositions.clear();

    QFile file(path);
    // Files over 256 MiB are refused.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReplayBytes)
        return;
    QByteArray text;
    // An empty file gives empty text that is still written as a replay. A file that cannot be
    // mapped is read with readAll.
    if (const qint64 size = file.size(); size > 0) {
        if (uchar* mapped = file.map(0, size)) {
            text = QByteArray(reinterpret_cast<const char*>(mapped), size);
            file.unmap(mapped);
        } else {
            text = file.readAll();
        }
    }
    file.close();
    // The file goes to the terminal as it is, as a replay: never stamped or
    // shown as something the module sent.
    WriteOutputLine(kTerminalNote, QStringLiteral("/* Replay of %1 */").arg(QFileInfo(path).fileName()));
    WriteOutputLine(kTerminalReplay, text);
    g_replayPositions = ParseReplayPositions(text);
    // With the first provider each position recentres the map in turn; with the second each one
    // adds a mark.
    for (const ReplayPosition& p : g_replayPositions) {
        if (g_sysParams.UseGoogleMap == 1)
            ShowCellPosition(p.latitude, p.longitude);
        else
            AddMark(p.latitude, p.longitude);
    }
}

// --- PDP context

void CTestitemDlg_position::OnButtonPdpAct()
{
    if (!CanStart())
        return;
    // Settings are saved only when the app knows both MCC and MNC.
    if (!theApp.Mcc().isEmpty() && !theApp.Mnc().isEmpty())
        SaveLocatorSettings();
    // Quoted values in the module's character set, or not at all.
    const QuotedFieldsText fields
        = EncodeAccessPoint(m_editApn->text(), m_editUser->text(), m_editPassword->text(), Session().Charset());
    // A non-empty refusal means the fields cannot be encoded; the message is shown and nothing
    // starts.
    if (!fields.refusal.isEmpty()) {
        ShowMessageBox(fields.refusal);
        return;
    }
    const LocatorApn apn {fields.values[0], fields.values[1], fields.values[2]};
    const int type = GetModuleType();
    QPointer<CTestitemDlg_position> self(this);
    ModemSession& session = Session();
    const bool started = m_workers.Start([self, apn, type, &session](TaskGate::Token& t) {
        // A nonzero type takes the UMTS path. Both paths get the shared flag that records whether
        // a context is up.
        const bool ok = type != 0 ? LocatorActivateUmts(session, t, apn, theApp.m_bLocatorContextActive)
                                  : LocatorActivateGsm(session, t, apn, theApp.m_bLocatorContextActive);
        Gui::Post([self, ok, type] {
            if (self)
                self->ActivationEnded(ok, type);
        });
    });
    // Both PDP buttons stay off until ActivationEnded sets them from the result.
    if (started) {
        m_btnPdpAct->setEnabled(false);
        m_btnPdpDeact->setEnabled(false);
    }
}

// PDP ACT is re-enabled only on failure. For type 0, Get position follows success.
void CTestitemDlg_position::ActivationEnded(bool success, int moduleType)
{
    m_btnPdpAct->setEnabled(!success);
    // A failed activation may still have left a context up (its activation
    // answered OK, a later check failed); otherwise there is none to end.
    m_btnPdpDeact->setEnabled(ContextUp());
    if (moduleType == 0)
        m_btnGetPosition->setEnabled(success);
}

bool CTestitemDlg_position::ContextUp()
{
    return theApp.m_bLocatorContextActive.load() != 0;
}

// ContextUp is checked before the worker starts; a stale flag still lets the call through.
void CTestitemDlg_position::OnButtonPdpDeact()
{
    // Deactivating no context would only draw an error from the module.
    if (!CanStart() || !ContextUp())
        return;
    const int type = GetModuleType();
    QPointer<CTestitemDlg_position> self(this);
    ModemSession& session = Session();
    const bool started = m_workers.Start([self, type, &session](TaskGate::Token& t) {
        const DeactivateOutcome out = LocatorDeactivate(session, t, type);
        // The flag is cleared on the worker for every outcome but Stopped, before the GUI sees the
        // result.
        if (out != DeactivateOutcome::Stopped)
            theApp.m_bLocatorContextActive = 0;
        Gui::Post([self, out, type] {
            if (self)
                self->DeactivationEnded(out, type);
        });
    });
    if (started) {
        m_btnPdpAct->setEnabled(false);
        m_btnPdpDeact->setEnabled(false);
    }
}

// Reuses the Done path: PDP ACT on, DEACT off because the flag was just cleared, and Get position
// off for type 0.
void CTestitemDlg_position::OnPortLost()
{
    // The context went with the module, and so did the position it gave.
    theApp.m_bLocatorContextActive = 0;
    DeactivationEnded(DeactivateOutcome::Done, GetModuleType());
    m_editLatitude->clear();
    m_editLongitude->clear();
}

void CTestitemDlg_position::DeactivationEnded(DeactivateOutcome outcome, int moduleType)
{
    // Stopped leaves Get position as it was and sets the two PDP buttons opposite to each other
    // from the flag.
    if (outcome == DeactivateOutcome::Stopped) {
        // Stopped before the module answered: the context may still be up.
        const bool active = ContextUp();
        m_btnPdpAct->setEnabled(!active);
        m_btnPdpDeact->setEnabled(active);
        return;
    }
    m_btnPdpAct->setEnabled(true);
    m_btnPdpDeact->setEnabled(ContextUp());
    if (moduleType == 0)
        m_btnGetPosition->setEnabled(false);
}

// --- Settings

QString CTestitemDlg_position::SettingsPath() const
{
    // The locator settings file in the app's parameter directory.
    return theApp.m_strParamDir + QStringLiteral("/param_morvlocator.ini");
}

void CTestitemDlg_position::SaveLocatorSettings()
{
    IniFile ini(SettingsPath());
    // Loading first keeps the file's other contents for the Save.
    ini.Load();
    ini.SetString(kSection, QStringLiteral("APN"), m_editApn->text());
    ini.SetString(kSection, QStringLiteral("username"), m_editUser->text());
    ini.SetString(kSection, QStringLiteral("password"), m_editPassword->text());
    // MCC and MNC are written only as a pair, so blanks never overwrite a stored pair.
    if (!m_strMcc.isEmpty() && !m_strMnc.isEmpty()) {
        ini.SetString(kSection, QStringLiteral("MCC"), m_strMcc);
        ini.SetString(kSection, QStringLiteral("MNC"), m_strMnc);
    }
    ini.Save();
}

void CTestitemDlg_position::LoadLocatorSettings()
{
    IniFile ini(SettingsPath());
    ini.Load();
    m_editApn->setText(ini.GetString(kSection, QStringLiteral("APN"), QStringLiteral("CMNET")));
    m_editUser->setText(ini.GetString(kSection, QStringLiteral("username")));
    m_editPassword->setText(ini.GetString(kSection, QStringLiteral("password")));
    // MCC and MNC stay empty when the file lacks them, and SaveLocatorSettings then writes
    // neither.
    m_strMcc = ini.GetString(kSection, QStringLiteral("MCC"));
    m_strMnc = ini.GetString(kSection, QStringLiteral("MNC"));
}

} // namespace ulv
