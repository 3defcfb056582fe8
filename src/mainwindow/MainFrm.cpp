/*
 * Builds and runs the main window, which shows device tiles docked into fixed slot panels on one
 * tab, with arrow widgets under the panels for routing, a menu bar, a tool bar and a four-panel
 * status bar. The constructor builds the widgets, then the language link, then loads settings,
 * then creates the model, wires its callbacks and applies the settings. The model reports tiles
 * being created or destroyed and connection changes through callbacks; the window answers by
 * docking tiles, updating panels and refreshing the status bar. Actions run dialogs through the
 * injected dialog provider, and most of them do nothing while the device is busy. Closing saves
 * settings, may ask to save the configuration, and frees the model before the widgets.
 */
#include "MainFrm.h"

#include "Arrow.h"
#include "ArrowTest.h"
#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "DeferredClose.h"
#include "Frame_Base.h"
#include "IniFile.h"
#include "Layer_Base.h"
#include "Layer_UDPIPBase.h"
#include "ModBaseFrame.h"
#include "NAVO_CoreLibGui.h"
#include "Remux_Utils.h"
#include "SBPro.h"
#include "Splash_01.h"
#include "lcQtLang.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Read from the settings file in LoadSettings. It controls whether the arrow test button is
// visible and whether the change-system action is enabled.
bool DebugMode = false;
// Set by the constructor and cleared by the destructor only while it still points at that window.
TMainForm* MainForm = nullptr;

namespace {

// Formats through the std::string based DFormatV, converting the format and the result between
// QString and UTF-8-free std::string round trips.
QString Fmt(const QString& format, const std::vector<DArg>& args)
{
    return QString::fromStdString(DFormatV(format.toStdString(), args));
}

// Draws a 16x16 transparent pixmap holding a 12 px circle inset by 2 px, filled with the colour
// and outlined 150% darker; used for the status bar's connection state images.
QIcon DotIcon(const QColor& c)
{
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawEllipse(2, 2, 12, 12);
    return QIcon(px);
}

// Top edges of the module row and the CI row of slot panels in ClientPanel coordinates.
constexpr int kPanelModTop = 24, kPanelCITop = 248;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Slot panels

TSlotPanel::TSlotPanel(QWidget* parent, const QString& name, const QString& caption) : QFrame(parent), Caption(caption)
{
    // The object name is the key the main window uses to find the panel when a tile is docked or
    // undocked.
    setObjectName(name);
    setAutoFillBackground(true);
    // Panels start empty, so they show their caption inside a raised frame.
    SetEmptyLook(true);
}

// Switches between the empty look (raised frame with the caption painted on it) and the docked
// look (no frame, no caption).
void TSlotPanel::SetEmptyLook(bool empty)
{
    m_empty = empty;
    if (empty)
        setFrameStyle(QFrame::Panel | QFrame::Raised);
    else
        setFrameStyle(QFrame::NoFrame);
    // The width is set in both states, so only the frame style changes the look.
    setLineWidth(2);
    update();
}

void TSlotPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // Only the empty panel draws its caption; the frame is still painted first in both cases.
    if (!m_empty) return; // the docked tile covers the caption
    QPainter p(this);
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, Caption);
}

// ---------------------------------------------------------------------------------------------------
// Arrows

const std::vector<TMainForm::TArrowDef>& TMainForm::ArrowDefs()
{
    // Each entry gives an arrow's name, a second name, then left, top, width, height, shape, size
    // and head width, read in that order by BuildWindow. Function-local static, so the table is
    // built once on first call and shared by every window.
    static const std::vector<TArrowDef> defs{
        {"Arrow_1_1", "CheckBox1_1", 40, 184, 33, 65, atUpDown, 15, 5},
        {"Arrow_2_1", "CheckBox2_1", 192, 184, 33, 65, atUpDown, 15, 5},
        {"Arrow_3_1", "CheckBox3_1", 344, 184, 33, 65, atUpDown, 15, 5},
        {"Arrow_4_1", "CheckBox4_1", 496, 184, 33, 65, atUpDown, 15, 5},
        {"Arrow_1_2", "CheckBox1_2", 112, 184, 33, 273, atUpDown, 15, 5},
        {"Arrow_2_2", "CheckBox2_2", 264, 184, 33, 273, atUpDown, 15, 5},
        {"Arrow_3_2", "CheckBox3_2", 416, 184, 33, 273, atUpDown, 15, 5},
        {"Arrow_4_2", "CheckBox4_2", 568, 184, 33, 273, atUpDown, 15, 5},
        {"Arrow_CI_1", "CheckBoxCI1", 40, 360, 33, 97, atUpDown, 15, 5},
        {"Arrow_CI_2", "CheckBoxCI2", 192, 360, 33, 97, atUpDown, 15, 5},
        {"Arrow_CI_3", "CheckBoxCI3", 344, 360, 33, 97, atUpDown, 15, 5},
        {"Arrow_CI_4", "CheckBoxCI4", 496, 360, 33, 97, atUpDown, 15, 5},
        {"Arrow_1_1a", "CheckBox1_1a", 55, 192, 17, 193, atUpDown, 0, 0},
        {"Arrow_2_1a", "CheckBox2_1a", 207, 192, 17, 193, atUpDown, 0, 0},
        {"Arrow_5_1a", "CheckBox5_1a", 128, 192, 537, 209, atDownLeft, 0, 5},
        {"Arrow_5_1b", "CheckBox5_1b", 112, 377, 33, 80, atUpDown, 15, 5},
        {"Arrow_5_2a", "CheckBox5_2a", 672, 184, 73, 33, atDownLeft, 0, 5},
        {"Arrow_5_2b", "CheckBox5_2b", 280, 204, 401, 205, atDownLeft, 0, 5},
        {"Arrow_5_2c", "CheckBox5_2c", 264, 385, 33, 72, atUpDown, 15, 5},
        {"Arrow_6_1a", "CheckBox6_1a", 696, 192, 129, 33, atDownLeft, 0, 5},
        {"Arrow_6_1b", "CheckBox6_1b", 432, 212, 273, 205, atDownLeft, 0, 5},
        {"Arrow_6_1c", "CheckBox6_1c", 416, 393, 33, 64, atUpDown, 15, 5},
        {"Arrow_6_2a", "CheckBox6_2a", 712, 192, 185, 41, atDownLeft, 0, 5},
        {"Arrow_6_2b", "CheckBox6_2b", 584, 220, 137, 205, atDownLeft, 0, 5},
        {"Arrow_6_2c", "CheckBox6_2c", 568, 400, 33, 57, atUpDown, 15, 5},
        {"Arrow_Loopa", "CheckBoxLoopa", 744, 200, 163, 43, atRightUp, 15, 5},
        {"Arrow_Loopb", "CheckBoxLoopb", 801, 184, 33, 65, atUpDown, 15, 5},
        {"Arrow_Out_MPX", "CheckBoxOutMPX", 754, 219, 25, 249, atUpDown, 0, 5},
        {"Arrow_Outa", "CheckBoxOuta", 744, 209, 91, 40, atRightDown, 15, 5},
        {"Arrow_QAM_1", "CheckBoxQAM_1", 800, 360, 121, 73, atDownRight, 15, 5},
        {"Arrow_QAM_2", "CheckBoxQAM_2", 864, 360, 57, 49, atDownRight, 15, 5},
        {"Arrow_5172_CI_1", "CheckBox5172CI1", 50, 368, 712, 65, atDownRight, 0, 5},
        {"Arrow_5172_CI_2", "CheckBox5172CI2", 202, 368, 552, 41, atDownRight, 0, 5},
        {"Arrow_5173_1_5", "CheckBox5173_1_5", 720, 200, 65, 43, atLeftUp, 15, 5},
        {"Arrow_5173_CI_2a", "CheckBox5173_CI_2a", 202, 368, 119, 41, atDownRight, 0, 5},
        {"Arrow_5173_CI_2b", "CheckBox5173_CI_2b", 313, 211, 440, 198, atUpRight, 0, 5},
        {"Arrow_5173_CI_2c", "CheckBox5173_CI_2c", 416, 200, 33, 25, atDownUp, 15, 5},
        {"Arrow_5173_CI_2d", "CheckBox5173_CI_2d", 568, 200, 33, 25, atDownUp, 15, 5},
        {"Arrow_5174_CI_1a", "CheckBox5174CI1a", 50, 368, 119, 41, atDownRight, 0, 5},
        {"Arrow_5174_CI_1b", "CheckBox5174CI1b", 161, 220, 50, 189, atUpRight, 0, 5},
        {"Arrow_5174_CI_1c", "CheckBox5174CI1c", 192, 210, 33, 39, atUpDown, 15, 5},
        {"Arrow_5174_CI_2a", "CheckBox5174CI2a", 202, 368, 561, 65, atDownRight, 0, 5},
        {"Arrow_5174_CI_2b", "CheckBox5174CI2b", 759, 224, 25, 204, atDownUp, 0, 0},
        {"Arrow_5174_CI_3a", "CheckBox5174CI3a", 496, 210, 33, 39, atUpDown, 15, 5},
        {"Arrow_5174_CI_3b", "CheckBox5174CI3b", 465, 220, 50, 189, atUpRight, 0, 5},
        {"Arrow_5174_CI_3c", "CheckBox5174CI3c", 354, 368, 119, 41, atDownRight, 0, 5},
        {"Arrow_5174_CI_4a", "CheckBox5174CI4a", 506, 368, 247, 41, atDownRight, 0, 5},
        {"Arrow_5174_CI_4b", "CheckBox5174CI4b", 750, 216, 25, 188, atDownUp, 0, 0},
        {"Arrow_5174_CI_4c", "CheckBox5174CI4c", 735, 201, 162, 48, atRightDown, 15, 5},
        {"Arrow_5174_CI_4d", "CheckBox5174CI4d", 736, 200, 25, 65, atDownUp, 14, 5},
    };
    return defs;
}

// ---------------------------------------------------------------------------------------------------
// Creation

TMainForm::TMainForm(const std::string& settingsFile, TDeviceViewFactory* views, std::shared_ptr<IMainDialogs> dialogs)
    : QMainWindow(nullptr), m_settingsFile(settingsFile.empty() ? ProgramDataFileName(".dat") : settingsFile),
      m_dialogs(std::move(dialogs))
{
    // Set before BuildWindow so code reached during construction can already find the window
    // through the global.
    MainForm = this;
    setObjectName("MainForm");
    ProgramFolder = QCoreApplication::applicationDirPath().toStdString();
    DataFolder = ProgramDataFolder();
    // Builds every widget and action first; UpdateActions, ApplySettings and the status bar calls
    // further down rely on them existing.
    BuildWindow();
    TFrameForm::SetTransientParent(this);
    new TDeferredClose(this);

    // 1. Texts and the language.
    m_lang = std::make_unique<TQtLang>(this, "TMainForm", std::vector<TQtFormDataLevel>{}, true);
    // On every later language change, the strings are pulled again through UpdateStrings.
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { UpdateStrings(); };
    // Runs before the model exists, so UpdateStrings only fills the shared texts here and leaves
    // the status panels alone.
    UpdateStrings();
    m_lang->Link();
    // 2. Hourglass.
    CoreHooks::TWaitCursor wait;
    // 3. The table model's check of unrecognised descriptors is always on in this build.
    // 4.
    FirstActivation = true;
    // Both lists are empty at this point; LoadSettings fills RecentDevices and the device actions
    // from the settings file.
    RecentDevices.clear();
    DeviceActions.clear();
    // 5.
    LoadSettings();
    // 6. The model.
    Remux = std::make_unique<TQZRemux>(m_settingsFile, views);
    // The model takes these two flags from the settings that LoadSettings has just read, so
    // LoadSettings must come first.
    Remux->TaskbarButtons = Settings.TaskBarBtns;
    Remux->AutoConnect = Settings.AutoConnect;
    // 7.
    InstallModelEvents();
    // 8.
    Settings.Host = Remux->GetHost();
    Settings.Port = Remux->GetPort();
    // 9.
    ApplySettings(Settings);
    // All arrows start hidden until routing is known.
    HideAllArrows();
    // 10.
    btnArrowTest->setVisible(DebugMode);
    PageControl1->setCurrentIndex(0);
    ConfigFileName.clear();
    // Panel 2 holds the configuration file name, which is empty on start.
    MainStatusBar->Panel(2)->SetText(QString());
    UpdateActions();
}

// Runs after FormClose in the usual case, where the model is already gone; this path also covers a
// window destroyed without closing.
TMainForm::~TMainForm()
{
    // The model frees its tiles before the window's widgets go (docked tiles live inside the panels).
    if (Remux) {
        // Dropping the callback first keeps a connection change reported during teardown from
        // writing into the status bar.
        Remux->OnConnectionChanged = nullptr;
        Remux.reset();
    }
    // Only entries that still point to a window are deleted.
    for (auto& w : m_arrowTests)
        if (w) delete w.data();
    TFrameForm::SetTransientParent(nullptr);
    if (MainForm == this) MainForm = nullptr;
}

// Returns an empty string while the language link does not exist yet.
QString TMainForm::Text(const char* key) const { return m_lang ? m_lang->Text(key) : QString(); }

// Copies the current language's texts into the shared strings used by the table check helpers,
// then restores the state texts of panels 0 and 1.
void TMainForm::UpdateStrings()
{
    using namespace Remux_Utils_Texts;
    strsNoTableExWarning = Text("strsNoTableExWarning").toStdString();
    strsNoTableExError = Text("strsNoTableExError").toStdString();
    strsNoTableExErrorPMT = Text("strsNoTableExErrorPMT").toStdString();
    strsNoTableWarning = Text("strsNoTableWarning").toStdString();
    strsNoTableError = Text("strsNoTableError").toStdString();
    strsLessSectionsWarning = Text("strsLessSectionsWarning").toStdString();
    strsLessSectionsError = Text("strsLessSectionsError").toStdString();
    // Panels 0 and 1 show state, not the language's design texts ("Offline", "0.0.0.0") that applying
    // the language has just written into them.
    if (Remux) {
        MainStatusBar->Panel(0)->SetText(Text(Remux->Connected ? "strsConnected" : "strsNotConnected"));
        MainStatusBar->Panel(1)->SetText(QString::fromStdString(Settings.Host));
    }
}

// Creates every action with its German caption and hint, wires each to its handler, then places
// them in the menu bar and the tool bar.
void TMainForm::BuildActions()
{
    QStyle* st = style();
    // Keys are image numbers passed to make; indices that are missing would yield an empty icon
    // through operator[].
    std::map<int, QIcon> images{
        {0, st->standardIcon(QStyle::SP_DialogCloseButton)},  {1, st->standardIcon(QStyle::SP_FileDialogDetailedView)},
        {2, st->standardIcon(QStyle::SP_MessageBoxInformation)}, {4, st->standardIcon(QStyle::SP_ComputerIcon)},
        {5, st->standardIcon(QStyle::SP_BrowserReload)},      {6, st->standardIcon(QStyle::SP_DriveNetIcon)},
        {7, st->standardIcon(QStyle::SP_FileDialogInfoView)}, {8, st->standardIcon(QStyle::SP_DialogOpenButton)},
        {9, st->standardIcon(QStyle::SP_DialogSaveButton)},   {14, st->standardIcon(QStyle::SP_FileDialogContentsView)},
        {15, st->standardIcon(QStyle::SP_ArrowRight)},        {17, st->standardIcon(QStyle::SP_MediaPlay)},
    };
    // A null hint leaves tooltip and status tip unset; a negative image leaves the action without
    // an icon.
    auto make = [&](const char* name, const char* caption, const char* hint, int image) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(name);
        if (hint) {
            a->setToolTip(QString::fromUtf8(hint));
            a->setStatusTip(QString::fromUtf8(hint));
        }
        if (image >= 0) a->setIcon(images[image]);
        return a;
    };
    aLoad = make("aLoad", "&Öffnen", "Konfiguration laden", 8);
    aSave = make("aSave", "&Speichern", "Konfiguration speichern", 9);
    aConnect = make("aConnect", "&Verbinden", "Mit QZ Remux verbinden", 6);
    aConnectList = make("aConnectList", "Verbinden &mit ...", nullptr, 6);
    aExit = make("aExit", "&Beenden", "Programm beenden", 0);
    aScanNetwork = make("aScanNetwork", "&Netzwerk durchsuchen", "Netzwerk nach DE-Rozer durchsuchen", 14);
    aChangeIP = make("aChangeIP", "IP &Adresse ändern", "Ändern der IP-Adresse", 4);
    aAssignIP = make("aAssignIP", "IP Adresse &zuweisen", "IP-Adresse zuweisen", 15);
    aReset = make("aReset", "&Reset", "Reset QZ Remux", 5);
    aConvertTS = make("aConvertTS", "&TS konvertieren", "TS-Sample konvertieren", 17);
    aSettings = make("aSettings", "&Optionen...", "Programm Einstellungen", 1);
    aChangeSys = make("aChangeSys", "Kennung ändern", "Systemkennung ändern", 7);
    aInfo = make("aInfo", "&Info", "Programm Informationen", 2);

    // Each handler goes through a lambda, so the action's checked argument is not passed on.
    connect(aLoad, &QAction::triggered, this, [this] { aLoadExecute(); });
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    connect(aConnect, &QAction::triggered, this, [this] { ConnectExecute(); });
    connect(aExit, &QAction::triggered, this, [this] { close(); });
    connect(aScanNetwork, &QAction::triggered, this, [this] { ScanNetworkExecute(); });
    connect(aChangeIP, &QAction::triggered, this, [this] { ChangeIPExecute(); });
    // The assign-IP and reset handlers check the provider, the model and device busy state
    // themselves, because they call the dialogs directly.
    connect(aAssignIP, &QAction::triggered, this, [this] {
        if (m_dialogs && Remux && !CoreHooks::IsDeviceBusy()) m_dialogs->AssignIP(*Remux);
    });
    connect(aReset, &QAction::triggered, this, [this] {
        if (m_dialogs && Remux && !CoreHooks::IsDeviceBusy()) m_dialogs->Reset(*Remux);
    });
    connect(aConvertTS, &QAction::triggered, this, [this] {
        if (m_dialogs) m_dialogs->ConvertTS();
    });
    connect(aSettings, &QAction::triggered, this, [this] { SettingsExecute(); });
    connect(aInfo, &QAction::triggered, this, [] { ShowInfoSplash(); });
    connect(aChangeSys, &QAction::triggered, this, [this] { ChangeSysExecute(); });

    // Menu bar.
    // The menu headers are the header actions "aDateiDummy" ... "aHilfeDummy" (their texts are the titles).
    const auto header = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->menuAction()->setObjectName(name);
        return m;
    };
    QMenu* file = header("aDateiDummy", "&Datei");
    file->addAction(aLoad);
    file->addAction(aSave);
    file->addAction(aConnect);
    // The submenu for connecting to a listed device stays hidden until something makes it visible.
    ConnectItemMenu = file->addMenu("Verbinden &mit ...");
    ConnectItemMenu->setObjectName("mnuConnectList");
    ConnectItemMenu->menuAction()->setVisible(false);
    file->addSeparator();
    file->addAction(aExit);
    QMenu* extras = header("aExtrasDummy", "&Extras");
    for (QAction* a : {aScanNetwork, aChangeIP, aAssignIP, aReset, aConvertTS}) extras->addAction(a);
    extras->addSeparator();
    extras->addAction(aSettings);
    QMenu* sys = header("aSystemDummy", "S&ystem");
    QAction* sysItem = sys->addAction("&Kennung ändern");
    sysItem->setObjectName("mnuChangeSys");
    // The menu item forwards to aChangeSys, so the handler is wired once.
    connect(sysItem, &QAction::triggered, aChangeSys, &QAction::trigger);
    // Keeps the menu item's enabled state the same as the action's whenever UpdateActions changes
    // it.
    connect(aChangeSys, &QAction::changed, sysItem, [this, sysItem] { sysItem->setEnabled(aChangeSys->isEnabled()); });
    QMenu* help = header("aHilfeDummy", "&Hilfe");
    help->addAction(aInfo);

    // Tool bar: pictures only.
    // No title and no menu to hide it: the bar is always there, as the menu bar is.
    QToolBar* tb = addToolBar(QString());
    tb->setObjectName("ActionToolBar1");
    // Hiding the toggle action and turning off the window's context menu together leave no way to
    // hide the tool bar.
    tb->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tb->setMovable(false);
    tb->addAction(aExit);
    tb->addAction(aLoad);
    tb->addAction(aSave);
    tb->addSeparator();
    // A tool button is used instead of a plain action so it can carry the device list menu next to
    // the connect action.
    auto* connectButton = new QToolButton(tb);
    connectButton->setObjectName("tbConnect");
    connectButton->setDefaultAction(aConnect);
    ConnectItemTool = new QMenu(connectButton);
    ConnectItemTool->setObjectName("tbConnectList");
    connectButton->setMenu(ConnectItemTool);
    // Clicking the button runs aConnect; the arrow part opens ConnectItemTool.
    connectButton->setPopupMode(QToolButton::MenuButtonPopup);
    tb->addWidget(connectButton);
    tb->addSeparator();
    for (QAction* a : {aScanNetwork, aChangeIP, aAssignIP, aReset, aConvertTS}) tb->addAction(a);
    tb->addSeparator();
    tb->addAction(aChangeSys);
    tb->addSeparator();
    tb->addAction(aSettings);
    tb->addSeparator();
    tb->addAction(aInfo);
}

// Sets the title and size, centres the window on the primary screen's available area, builds the
// actions, then the tab with ClientPanel, the arrows, the slot panels, the test button and the
// status bar.
void TMainForm::BuildWindow()
{
    setWindowTitle("NAVO  Tidemark TS-Multiplexer");
    resize(964, 725);
    // Centring is skipped when there is no primary screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    BuildActions();

    // The tab widget becomes the central widget; the configuration tab holds ClientPanel without
    // margins.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    tsConfig = new QWidget;
    tsConfig->setObjectName("tsConfig");
    PageControl1->addTab(tsConfig, "Konfiguration");
    auto* l = new QVBoxLayout(tsConfig);
    l->setContentsMargins(0, 0, 0, 0);
    ClientPanel = new QWidget(tsConfig);
    ClientPanel->setObjectName("ClientPanel");
    l->addWidget(ClientPanel);
    setCentralWidget(PageControl1);

    // The arrows first: the slot panels lie over them.
    for (const TArrowDef& d : ArrowDefs()) {
        // Arrows are children of ClientPanel, placed at fixed pixel positions from the table.
        auto* a = new TArrow(ClientPanel);
        a->setObjectName(d.Name);
        a->setGeometry(d.Left, d.Top, d.Width, d.Height);
        // The stored shape is cast to TArrowType, so the table's shape values must be members of
        // that enum.
        a->SetShape(static_cast<TArrowType>(d.Shape));
        a->SetArrowSize(d.Size);
        a->SetArrowWidth(d.HeadWidth);
        a->SetPen(QPen(QColor(0, 0, 128), 3));
        a->SetBrush(QBrush(QColor(0, 0, 128)));
        m_arrows.push_back(a);
        // The name index is what Arrow() searches; a duplicate name in the table would keep only
        // the last arrow there, while m_arrows keeps both.
        m_arrowByName[d.Name] = a;
    }
    // Panels are created after the arrows, and Qt stacks later siblings above earlier ones, so
    // panels cover the arrows where they overlap.
    auto addPanel = [this](const QString& name, const QString& caption, int x, int y, int w, int h) {
        auto* p = new TSlotPanel(ClientPanel, name, caption);
        p->setGeometry(x, y, w, h);
        m_panels[name] = p;
    };
    // Six module panels 152 px apart: panel 1 at x 24, panel 6 at 24 + 152 * 5 = 784.
    for (int n = 1; n <= 6; ++n)
        addPanel(QString("ModPanel%1").arg(n), QString("Modul %1 - Nicht bestückt").arg(n), 24 + 152 * (n - 1),
                 kPanelModTop, 137, 177);
    // Four CI panels in the second row with the same x steps; only CI 1 is 129 px high, the others
    // 130.
    for (int n = 1; n <= 4; ++n)
        addPanel(QString("CIPanel%1").arg(n), QString("CI %1 - Nicht bestückt").arg(n), 24 + 152 * (n - 1),
                 kPanelCITop, 137, n == 1 ? 129 : 130);
    // The single QAM panel sits at x 784, under module panel 6.
    addPanel("QAMPanel1", "QAM - Nicht bestückt", 784, 248, 137, 130);
    addPanel("QZPanel", "QZ Modul - Nicht bestückt", 24, 456, 897, 113);

    // The arrow test button is shown only in DebugMode, set in the constructor.
    btnArrowTest = new QPushButton("Arrow Test", ClientPanel);
    btnArrowTest->setObjectName("btnArrowTest");
    btnArrowTest->setGeometry(784, 400, 137, 25);
    connect(btnArrowTest, &QPushButton::clicked, this, [this] { OpenArrowTest(); });

    // Custom status bar with four panels: 0 connection state, 1 host, 2 configuration file, 3
    // message text.
    MainStatusBar = new TStatusBarPro(this);
    MainStatusBar->setObjectName("MainStatusBar");
    // Image indices 10, 11 and 12 are the grey, green and red dots; the first ten entries are
    // empty.
    MainStatusBar->SetImages({QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(), QIcon(),
                              QIcon(), DotIcon(Qt::gray), DotIcon(QColor(0, 160, 0)), DotIcon(QColor(200, 0, 0))});
    const int widths[4] = {60, 100, 200, 861};
    for (int i = 0; i < 4; ++i) MainStatusBar->AddPanel()->SetWidth(widths[i]);
    MainStatusBar->Panel(0)->SetAlignment(Qt::AlignHCenter);
    MainStatusBar->Panel(0)->SetText("Offline");
    // Grey dot until a connection change sets green (11) or red (12).
    MainStatusBar->Panel(0)->SetImageIndex(10);
    MainStatusBar->Panel(1)->SetAlignment(Qt::AlignHCenter);
    MainStatusBar->Panel(1)->SetText("0.0.0.0");
    // The default status bar is removed and replaced by a plain one that only frames the custom
    // bar, which takes all its width.
    setStatusBar(nullptr);
    auto* sb = new QStatusBar(this); // the frame of the bar: ours fills it
    sb->setSizeGripEnabled(false);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->addWidget(MainStatusBar, 1);
    sb->setObjectName("StatusBarHost");
    setStatusBar(sb);
}

// Wires every model callback to docking, undocking, routing and connection updates. Needs Remux to
// exist.
void TMainForm::InstallModelEvents()
{
    TQZRemux* m = Remux.get();
    // Only when a main frame exists are model messages routed to status panel 3 and the frame
    // docked into the QZ panel.
    m->OnMainFrameCreated = [this] {
        if (!Remux->MainFrame) return;
        Remux->OnMessage = [this](const std::string& t) { ShowStatusText(QString::fromStdString(t)); };
        Dock("QZPanel", Remux->MainFrame.get());
    };
    m->OnMainFrameDestroyed = [this] { Undock("QZPanel"); };
    // Input module i goes into Modules[i] and ModPanel i+1; for example module 0 is docked into
    // ModPanel1. Indices outside the input slots are ignored.
    m->OnInputModuleCreated = [this](int i) {
        if (i >= 0 && i < TQZRemux::InputSlots) Dock(QString("ModPanel%1").arg(i + 1), Remux->Modules[size_t(i)].get());
    };
    m->OnInputModuleDestroyed = [this](int i) { Undock(QString("ModPanel%1").arg(i + 1)); };
    // CI modules follow the inputs in Modules: CI i is Modules[InputSlots + i] and goes into
    // CIPanel i+1.
    m->OnCIModuleCreated = [this](int i) {
        if (i >= 0 && i < TQZRemux::CISlots)
            Dock(QString("CIPanel%1").arg(i + 1), Remux->Modules[size_t(TQZRemux::InputSlots + i)].get());
    };
    m->OnCIModuleDestroyed = [this](int i) { Undock(QString("CIPanel%1").arg(i + 1)); };
    m->OnOutputModuleCreated = [this](int i) { Dock(QString("QAMPanel%1").arg(i + 1), Remux->Modules[10].get()); };
    m->OnOutputModuleDestroyed = [this](int i) { Undock(QString("QAMPanel%1").arg(i + 1)); };
    // Routing changes and connection changes both arrive through these callbacks only.
    m->OnRoutingChanged = [this] { UpdateRouting(); };
    m->OnConnectionChanged = [this](bool c) { ConnectionChanged(c); };
}

// Docks a tile into a named slot panel: the panel switches to its docked look and the frame is
// handed the panel in its Execute call.
void TMainForm::Dock(const QString& panelName, ICommonModFrame* tile)
{
    // An unknown panel name, or a tile that is not a TCommonFrame, makes the call do nothing.
    TSlotPanel* panel = Panel(panelName);
    auto* frame = dynamic_cast<TCommonFrame*>(tile);
    if (!panel || !frame) return;
    panel->SetEmptyLook(false);
    frame->Execute(true, false, false, panel);
    frame->repaint();
}

// Returns the panel to its empty look with its caption; an unknown name is a no-op, which also
// covers destroy callbacks with out-of-range indices.
void TMainForm::Undock(const QString& panelName)
{
    if (TSlotPanel* panel = Panel(panelName)) {
        panel->SetEmptyLook(true);
        panel->repaint();
    }
}

// Name lookup for the arrows built from ArrowDefs; returns null for an unknown name.
TArrow* TMainForm::Arrow(const std::string& name) const
{
    auto it = m_arrowByName.find(name);
    return it == m_arrowByName.end() ? nullptr : it->second;
}

// Returns null for an unknown panel name.
TSlotPanel* TMainForm::Panel(const QString& name) const
{
    auto it = m_panels.find(name);
    return it == m_panels.end() ? nullptr : it->second;
}

// Searches all children of the window recursively by object name and returns the first match or
// null.
QWidget* TMainForm::FindControl(const QString& name) const { return findChild<QWidget*>(name); }

// Enables each dialog action only when a dialog provider exists and reports that it supports it.
// Info is always on.
void TMainForm::UpdateActions()
{
    const bool d = static_cast<bool>(m_dialogs);
    aScanNetwork->setEnabled(d && m_dialogs->HasScanNetwork());
    aChangeIP->setEnabled(d && m_dialogs->HasChangeIP());
    aAssignIP->setEnabled(d && m_dialogs->HasAssignIP());
    aReset->setEnabled(d && m_dialogs->HasReset());
    aConvertTS->setEnabled(d && m_dialogs->HasConvertTS());
    aSettings->setEnabled(d && m_dialogs->HasSettings());
    // Changing the system identifier also needs DebugMode.
    aChangeSys->setEnabled(DebugMode && d && m_dialogs->HasChangeSys());
    aInfo->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------------
// Status bar

void TMainForm::ShowStatusText(const QString& text) { MainStatusBar->Panel(3)->SetText(text); }

// A new connection clears the configuration file name and its status panel, since the loaded
// configuration no longer applies; panel 0 gets the matching text and dot.
void TMainForm::ConnectionChanged(bool connected)
{
    if (connected) {
        ConfigFileName.clear();
        MainStatusBar->Panel(2)->SetText(QString());
        MainStatusBar->Panel(2)->SetHint(QString());
        MainStatusBar->Panel(0)->SetText(Text("strsConnected"));
        MainStatusBar->Panel(0)->SetImageIndex(11);
    } else {
        MainStatusBar->Panel(0)->SetText(Text("strsNotConnected"));
        MainStatusBar->Panel(0)->SetImageIndex(12);
    }
}

// ---------------------------------------------------------------------------------------------------
// Settings

void TMainForm::LoadSettings()
{
    // Missing keys take the defaults given here, so a missing settings file gives AutoConnect off
    // and AskForSaving on.
    const TIniFile ini(m_settingsFile);
    // Debug is only read; SaveSettings does not write it, so the key keeps whatever value the file
    // has.
    DebugMode = ini.ReadBool("SETTINGS", "Debug", false);
    Settings.AutoConnect = ini.ReadBool("SETTINGS", "AutoConnect", false);
    Settings.ShowFilteredServices = ini.ReadBool("SETTINGS", "ShowFilteredServices", false);
    Settings.ShowFilteredPIDs = ini.ReadBool("SETTINGS", "ShowFilteredPIDs", false);
    Settings.AskForSaving = ini.ReadBool("SETTINGS", "AskForSaving", true);
    Settings.TaskBarBtns = ini.ReadBool("SETTINGS", "TaskBarBtns", true);
    Settings.AutoRemap = ini.ReadBool("PID_REMAP", "AutoRemap", true);
    // Out-of-range values fall back to 5000; for example 16 is below 0x0020 and becomes 5000.
    Settings.StartPID = ini.ReadInteger("PID_REMAP", "StartPID", 5000);
    // Remapping starts above the PSI/SI PIDs and stays within 13 bits.
    if (Settings.StartPID < 0x0020 || Settings.StartPID > 0x1FFE) Settings.StartPID = 5000;
    // Each entry is stored as key=value from the QZ_LIST section, in the order the section returns
    // its keys.
    RecentDevices.clear();
    for (const std::string& key : ini.ReadSection("QZ_LIST"))
        RecentDevices.push_back(key + "=" + ini.ReadString("QZ_LIST", key, ""));
    // The device menu and actions are rebuilt from the loaded list, then UpdateActions sets the
    // enabled states.
    BuildDeviceActions(RecentDevices);
    UpdateActions();
}

// Writes every setting except Debug and rewrites the device list, then flushes the file once.
void TMainForm::SaveSettings()
{
    // With auto-flush off, all writes below reach the disk only at UpdateFile.
    TIniFile ini(m_settingsFile); // read now: keys other writers left are kept
    ini.SetAutoFlush(false);
    ini.WriteBool("SETTINGS", "AutoConnect", Settings.AutoConnect);
    ini.WriteBool("SETTINGS", "ShowFilteredServices", Settings.ShowFilteredServices);
    ini.WriteBool("SETTINGS", "ShowFilteredPIDs", Settings.ShowFilteredPIDs);
    ini.WriteBool("SETTINGS", "AskForSaving", Settings.AskForSaving);
    ini.WriteBool("SETTINGS", "TaskBarBtns", Settings.TaskBarBtns);
    ini.WriteBool("PID_REMAP", "AutoRemap", Settings.AutoRemap);
    ini.WriteInteger("PID_REMAP", "StartPID", Settings.StartPID);
    // The section is cleared so devices removed from the list do not stay in the file.
    ini.EraseSection("QZ_LIST");
    // Keys are renumbered by position and only the text after the first '=' is kept: entry "x=a=b"
    // at index 0 is written as key "0", value "a=b".
    for (size_t i = 0; i < RecentDevices.size(); ++i) {
        const std::string& line = RecentDevices[i];
        const size_t eq = line.find('=');
        ini.WriteString("QZ_LIST", std::to_string(i), eq == std::string::npos ? line : line.substr(eq + 1));
    }
    ini.UpdateFile();
}

// Takes a copy of the settings; updates the host panel and, when a remapper exists, its auto-remap
// flag and start PID.
void TMainForm::ApplySettings(TSettings s)
{
    // The host panel is updated even when there is no model.
    MainStatusBar->Panel(1)->SetText(QString::fromStdString(s.Host));
    // StartPID is cast to 16 bits here; LoadSettings keeps it within 0x0020..0x1FFE.
    if (Remux && Remux->Remapper) {
        Remux->Remapper->SetAutoRemap(s.AutoRemap);
        Remux->Remapper->SetStartPID(static_cast<uint16_t>(s.StartPID));
    }
    MainStatusBar->repaint();
}

// ---------------------------------------------------------------------------------------------------
// Activation, actions and closing

void TMainForm::SetStartDevice(const std::string& host, int port)
{
    // Only read by FormActivate on the first activation, so calls after that have no effect.
    m_startHost = host;
    m_startPort = port;
}

// Every window activation calls FormActivate, which acts only on the first one.
bool TMainForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QMainWindow::event(e);
}

// Queues one FormActivate call from the first show for platforms that never send an activation
// event.
void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Some platforms never activate a window: the first activation then follows the first show.
    if (FirstActivation && !m_activationQueued) {
        m_activationQueued = true;
        // A zero-delay timer runs after the show event has finished, with the window already
        // visible.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

// Runs once, on the first activation when the model exists, the window is not closed and the
// device is idle. It connects to the start device if one was given, otherwise auto-connects when
// that is enabled.
void TMainForm::FormActivate()
{
    if (!FirstActivation || !Remux || m_closed) return;
    if (CoreHooks::IsDeviceBusy()) return;
    // Cleared before any connect attempt, so a failed or skipped connect is not retried on later
    // activations.
    FirstActivation = false;
    CoreHooks::TWaitCursor wait;
    repaint();
    // A start port from SetStartDevice replaces the model's port before connecting.
    if (m_startPort > 0) {
        Remux->SetPort(static_cast<uint16_t>(m_startPort));
        Settings.Port = Remux->GetPort();
    }
    // A start host takes precedence over AutoConnect.
    if (!m_startHost.empty()) {
        ConnectTo(m_startHost);
    } else if (Settings.AutoConnect) {
        // Auto-connect goes ahead only when the sequence object converts to true; otherwise
        // nothing more happens.
        TQZRemux::TSequence seq(*Remux);
        if (!seq) return;
        ShowStatusText(QString());
        Remux->Connect(true);
        ApplySettings(Settings);
    }
}

// Connects to the model's current host with all arrows hidden and the message panel cleared, then
// reapplies the settings.
void TMainForm::ConnectExecute()
{
    if (!Remux || CoreHooks::IsDeviceBusy()) return;
    // Runs only inside a sequence that converts to true; the wait cursor is set after that check.
    TQZRemux::TSequence seq(*Remux);
    if (!seq) return;
    CoreHooks::TWaitCursor wait;
    HideAllArrows();
    ShowStatusText(QString());
    Remux->Connect(true);
    ApplySettings(Settings);
}

// The scan dialog fills the found device list and the device to connect to.
void TMainForm::ScanNetworkExecute()
{
    if (!m_dialogs || !Remux || CoreHooks::IsDeviceBusy()) return;
    std::vector<std::string> found;
    std::string selected;
    m_dialogs->ScanNetwork(*Remux, found, selected);
    // An empty scan leaves the previous device list and its actions untouched.
    if (!found.empty()) {
        BuildDeviceActions(found);
        RecentDevices = found;
    }
    // The selected device is connected even when the found list is empty.
    if (!selected.empty()) ConnectTo(selected);
}

// Asks for a new device IP, optionally through broadcast, sets it on the device, then reconnects
// to the new address.
void TMainForm::ChangeIPExecute()
{
    if (!m_dialogs || !Remux || CoreHooks::IsDeviceBusy()) return;
    std::string actIP = Remux->GetHost(), newIP;
    // Any result other than OK ends here, with nothing changed.
    if (m_dialogs->ChangeIP(actIP, newIP) != mrOk) return;
    TQZRemux::TSequence seq(*Remux);
    if (!seq) return;
    const std::string oldHost = Remux->GetHost();
    // Old host and broadcast state are kept so a failed change can restore them.
    const bool oldBroadcast = Remux->Transport && Remux->Transport->GetBroadcast();
    // Entering the broadcast address as the current IP switches the model to broadcast for this
    // attempt.
    const bool broadcast = actIP == "255.255.255.255";
    if (broadcast) {
        Remux->SetBroadcast(true);
        Remux->Transport->SetHost("255.255.255.255");
    }
    // Results -3, -2 and -1 are failures shown as error dialogs; any result of zero or more counts
    // as success.
    const int result = Remux->SetDeviceIP(newIP);
    QString text;
    switch (result) {
    case -3: text = Fmt(Text("strsInvalidIP"), {newIP}); break;
    case -2: text = Fmt(Text("strsNoConnection"), {Remux->GetHost()}); break;
    case -1: text = Text("strsUnknownErr"); break;
    default: text = Fmt(Text("strsIPChanged"), {newIP}); break;
    }
    if (result < 0) {
        // Broadcast mode and the broadcast address never outlive the attempt.
        if (broadcast) {
            Remux->SetBroadcast(oldBroadcast);
            Remux->Transport->SetHost(oldHost);
        }
        m_lang->ShowMessageDialog(text, mtError, MsgBtn(mbOK));
        return;
    }
    // After success, broadcast mode is turned off before reconnecting to the new address.
    if (broadcast) Remux->SetBroadcast(false);
    {
        // The wait cursor covers only the reconnect, so it is gone before the message dialog
        // opens.
        CoreHooks::TWaitCursor wait;
        Remux->Transport->SetHost(newIP);
        HideAllArrows();
        ShowStatusText(QString());
        Remux->Connect(true);
        Settings.Host = Remux->GetHost();
        ApplySettings(Settings);
    }
    // The success message is shown after the reconnect has finished.
    m_lang->ShowMessageDialog(text, mtInformation, MsgBtn(mbOK));
}

// Runs the settings dialog and passes changed values to the model, reconnecting only when the host
// changed.
void TMainForm::SettingsExecute()
{
    if (!m_dialogs || !Remux || CoreHooks::IsDeviceBusy()) return;
    // The dialog shows the address and port the model uses (a start on the command line chose them),
    // so an unchanged dialog moves nothing.
    Settings.Host = Remux->GetHost();
    Settings.Port = Remux->GetPort();
    const std::string oldHost = Settings.Host;
    const uint16_t oldPort = Settings.Port;
    // A cancelled dialog returns before anything is passed to the model; the Settings fields may
    // still hold the dialog's edits.
    if (m_dialogs->Settings(Settings) == mrCancel) return;
    TQZRemux::TSequence seq(*Remux);
    if (!seq) return;
    Remux->AutoConnect = Settings.AutoConnect;
    Remux->TaskbarButtons = Settings.TaskBarBtns;
    // The port is set before the host, so a host change connects with the new port.
    if (Settings.Port != oldPort) Remux->SetPort(Settings.Port);
    if (Settings.Host != oldHost) {
        CoreHooks::TWaitCursor wait;
        ShowStatusText(QString());
        HideAllArrows();
        Remux->SetHost(Settings.Host);
    }
    // Also passes the remap settings to the remapper.
    ApplySettings(Settings);
}

// Available only in DebugMode; tries one connect if there is no connection, then opens the
// change-system dialog with the model and serial numbers as text.
void TMainForm::ChangeSysExecute()
{
    if (!m_dialogs || !Remux || !DebugMode || CoreHooks::IsDeviceBusy()) return;
    // Connect(false) here, unlike the other actions which pass true.
    if (!Remux->Connected) {
        Remux->Connect(false);
        ApplySettings(Settings);
    }
    // If the connect attempt did not succeed, a plain message names the host instead.
    if (Remux->Connected)
        m_dialogs->ChangeSys(*Remux, QString::number(Remux->Model), QString::number(Remux->Serial));
    else
        CoreHooks::ShowPlainMessage(Fmt(Text("strsNoConnection"), {Remux->GetHost()}).toStdString());
}

// Each call opens a new test window; the list keeps it so FormClose can close and the destructor
// can delete those still open.
TArrowTestForm* TMainForm::OpenArrowTest()
{
    auto* f = new TArrowTestForm(this);
    m_arrowTests.emplace_back(f);
    f->show();
    return f;
}

// Accepts at once once FormClose has already run; otherwise the close goes ahead only if FormClose
// allows it, and OnClosed is called after acceptance.
void TMainForm::closeEvent(QCloseEvent* e)
{
    if (m_closed) {
        e->accept();
        return;
    }
    // A refused close leaves the window open and its model untouched.
    if (!FormClose()) {
        e->ignore();
        return;
    }
    e->accept();
    if (OnClosed) OnClosed();
}

// Returns false while the device is busy or when the user chose to save and the save did not
// succeed; otherwise releases the model and returns true.
bool TMainForm::FormClose()
{
    if (CoreHooks::IsDeviceBusy()) return false;
    // Settings are written before the question, so they are saved even when the close is later
    // refused.
    SaveSettings();
    // The question is asked only when there is something to lose: a live connection or a loaded
    // configuration file.
    if (Remux && (Remux->Connected || !ConfigFileName.empty()) && Settings.AskForSaving) {
        const TModalResult r = m_lang->ShowMessageDialog(Text("strsAskForSaving"), mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo));
        // A save that was cancelled or failed keeps the window open with its configuration.
        if (r == mrYes && !aSaveExecute()) return false;
    }
    // A connected device not streaming IPTV gets its test output set to 0 before the model goes.
    if (Remux && Remux->Connected && !Remux->IsIPTVStreaming()) Remux->SetTestOutput(0);
    // Set before the test windows close and the model is released, so a repeated close event is
    // accepted at once.
    m_closed = true;
    for (auto& w : m_arrowTests)
        if (w) w->close();
    // The connection callback is dropped first so releasing the model cannot update the status
    // bar.
    if (Remux) {
        Remux->OnConnectionChanged = nullptr;
        Remux.reset();
    }
    return true;
}
