/*
 * Lets panel sites host dockable clients by embedding a child QMainWindow in each site and
 * wrapping each client in a QDockWidget, and saves and restores the arrangement in an ini file.
 * Setup checks every argument before changing any widget. It then builds the hosts, wraps the
 * clients, attaches a close filter and signal handlers, restores each client from its own section
 * and finally each site's width and dock state. The per-site masks in m_allowed, with AllowAll and
 * SameOwnerOnly, decide through SiteGetSiteInfo which areas a dock may use. Splitter visibility
 * follows the number of visible docked clients.
 */
#include "DockUtils.h"

#include "CoreHooks.h"
#include "DelphiFormat.h"
#include "IniFile.h"
#include "Layer_Base.h"
#include "LibraryTexts.h"
#include "NAVO_CoreLib.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace DockUtils_Texts {
std::string sErrWrongPara = "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!";
std::string sErrWrongSiteClass = "Fehler: DockSite #%d (%s) muss vom Typ TPanel sein!";
std::string sErrWrongClientClass = "Fehler: DockClient #%d (%s) muss vom Typ TPanel oder TForm sein!";
std::string sErrWrongClientOwner01 = "Warnung: DockClient #%d (%s) hat einen anderen Owner als die DockHosts.";
std::string sErrWrongClientOwner02 = "Dies führt zu Problemen beim Wiederherstellen der Oberfläche aus einem Stream!";
} // namespace DockUtils_Texts

namespace {
using namespace DockUtils_Texts;
// Each registration pairs a key with the address of one of the texts above; the texts take %d and
// %s, which Setup fills through DFormat with an index and an object name.
const TLibraryTextReg reg1("strDockUtils_sErrWrongPara", &sErrWrongPara);
const TLibraryTextReg reg2("strDockUtils_sErrWrongSiteClass", &sErrWrongSiteClass);
const TLibraryTextReg reg3("strDockUtils_sErrWrongClientClass", &sErrWrongClientClass);
const TLibraryTextReg reg4("strDockUtils_sErrWrongClientOwner01", &sErrWrongClientOwner01);
const TLibraryTextReg reg5("strDockUtils_sErrWrongClientOwner02", &sErrWrongClientOwner02);

// Dynamic property under which a site's TDockAlign is kept as an int.
const char* const kAlignProperty = "qzDockAlign";

Qt::DockWidgetArea AreaOf(const QWidget* site)
{
    // Every other alignment, alNone included, maps to the bottom area.
    switch (DockAlign(site)) {
    case TDockAlign::alLeft: return Qt::LeftDockWidgetArea;
    case TDockAlign::alRight: return Qt::RightDockWidgetArea;
    case TDockAlign::alTop: return Qt::TopDockWidgetArea;
    default: return Qt::BottomDockWidgetArea;
    }
}

std::string NameOf(const QObject* o) { return o ? o->objectName().toStdString() : std::string(); }

// The component that owns a control: the window a panel sits on; for a form, the window it was
// created for (none for a free top-level window).
QObject* OwnerOf(const QWidget* w)
{
    if (!w)
        return nullptr;
    if (w->isWindow())
        return w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w->window();
}

// A panel is any QFrame that is not a window, so QFrame subclasses such as QLabel count as well.
bool IsPanel(const QWidget* w) { return dynamic_cast<const QFrame*>(w) != nullptr && !w->isWindow(); }
} // namespace

void SetDockAlign(QWidget* site, TDockAlign align)
{
    if (site)
        site->setProperty(kAlignProperty, static_cast<int>(align));
}

TDockAlign DockAlign(const QWidget* site)
{
    if (!site)
        return TDockAlign::alNone;
    const QVariant v = site->property(kAlignProperty);
    // An unset property counts as 0, and a value outside 0..alClient (for example a stored 99)
    // reads as alNone.
    const int a = v.isValid() ? v.toInt() : 0;
    return a >= 0 && a <= static_cast<int>(TDockAlign::alClient) ? static_cast<TDockAlign>(a) : TDockAlign::alNone;
}

// Checked in order: AllowAll without the owner rule allows everything; with the rule it allows
// same-owner pairs; the owner rule alone refuses other owners; after that the mask decides.
// Example: AllowAll and SameOwnerOnly both true with different owners returns false at the third
// test.
bool SiteGetSiteInfo(bool allowAll, bool sameOwnerOnly, bool sameOwner, int64_t siteMask, int clientIndex)
{
    if (allowAll && !sameOwnerOnly)
        return true;
    if (allowAll && sameOwnerOnly && sameOwner)
        return true;
    if (sameOwnerOnly && !sameOwner)
        return false;
    // -1 means no restriction: CanDock passes -1 as the mask for a site it does not know and -1 as
    // the index of an unknown client.
    if (siteMask == -1 || clientIndex == -1)
        return true;
    if (siteMask < 0 || siteMask > 0xFFFF || clientIndex < 0)
        return false;
    return IsBitSet16(static_cast<uint16_t>(siteMask), static_cast<unsigned>(clientIndex));
}

// The close handling of one dock widget: a form client's own close runs first, then the notification.
class TClientWinProcClass : public QObject {
public:
    TClientWinProcClass(TDockUtil* util, QWidget* client) : m_util(util), m_client(client) {}

protected:
    // Only Close events on this client's own dock are handled; a form client first gets a
    // QCloseEvent of its own, and if it refuses, the dock's close is ignored as well.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Close)
            return false;
        TDockUtil::TClient* c = m_util->ClientRec(m_client);
        if (!c || watched != c->dock)
            return false;
        bool keep = false;
        if (c->isForm && m_client) {
            // QCloseEvent starts accepted, so only a handler that calls ignore() keeps the dock
            // open.
            QCloseEvent ce;
            QCoreApplication::sendEvent(m_client, &ce);
            keep = !ce.isAccepted();
        }
        // Held in a QPointer so that a client destroyed during its own close handling is not
        // passed to OnClientNotify.
        QPointer<QWidget> client = m_client;
        if (m_util->OnClientNotify && client)
            m_util->OnClientNotify(client);
        if (keep) {
            e->ignore();
            return true;
        }
        return false;
    }

private:
    TDockUtil* m_util;
    QPointer<QWidget> m_client;
};

TDockUtil::TDockUtil() = default;

TDockUtil::~TDockUtil()
{
    // Saved before any dock is taken apart, while the geometry still matches the screen.
    if (SaveOnDestroy)
        SaveLayout();
    for (TClient& c : m_clients) {
        // The filter is removed and deleted, and the dock's connections are cut, so that the
        // dock's close and visibility handlers no longer reach this object while it is being
        // destroyed.
        if (c.dock && c.filter)
            c.dock->removeEventFilter(c.filter);
        delete c.filter.data();
        if (c.dock)
            QObject::disconnect(c.dock, nullptr, nullptr, nullptr);
        // A dock without a parent window is ours: its form goes back to being a window of its own.
        if (c.dock && !c.dock->parentWidget()) {
            if (c.client && c.client->parentWidget() == c.dock) {
                // The client is detached from the dock and made a top-level window of its own
                // before the dock is deleted, so it outlives the dock.
                c.dock->setWidget(nullptr);
                c.client->setParent(nullptr, Qt::Window);
            }
            delete c.dock.data();
        }
    }
}

void TDockUtil::Message(const std::string& text) const
{
    CoreHooks::ShowPlainMessage(text);
}

std::string TDockUtil::GetLayoutFileName() const
{
    return FileName.empty() ? ProgramDataFileName(".dat") : FileName;
}

// Linear scans; the vectors are indexed like Setup's arguments, so a slot whose argument was null
// stays empty and never matches a control.
int TDockUtil::IndexOfSite(const QWidget* control) const
{
    if (!control)
        return -1;
    for (size_t i = 0; i < m_sites.size(); ++i)
        if (m_sites[i].site == control)
            return static_cast<int>(i);
    return -1;
}

int TDockUtil::IndexOfClient(const QWidget* control) const
{
    if (!control)
        return -1;
    for (size_t i = 0; i < m_clients.size(); ++i)
        if (m_clients[i].client == control)
            return static_cast<int>(i);
    return -1;
}

TDockUtil::TClient* TDockUtil::ClientRec(const QWidget* client)
{
    const int i = IndexOfClient(client);
    // Points into m_clients and stays valid only until the next Setup reassigns the vector.
    return i < 0 ? nullptr : &m_clients[static_cast<size_t>(i)];
}

const TDockUtil::TClient* TDockUtil::ClientRec(const QWidget* client) const
{
    const int i = IndexOfClient(client);
    return i < 0 ? nullptr : &m_clients[static_cast<size_t>(i)];
}

QDockWidget* TDockUtil::DockOf(const QWidget* client) const
{
    const TClient* c = ClientRec(client);
    return c ? c->dock.data() : nullptr;
}

QMainWindow* TDockUtil::HostOf(const QWidget* site) const
{
    const int i = IndexOfSite(site);
    return i < 0 ? nullptr : m_sites[static_cast<size_t>(i)].host.data();
}

QWidget* TDockUtil::SiteOfClient(const QWidget* client) const
{
    const TClient* c = ClientRec(client);
    // A floating dock has no site; otherwise the site is the one whose host main window is the
    // dock's parent.
    if (!c || !c->dock || c->dock->isFloating())
        return nullptr;
    for (const TSite& s : m_sites)
        if (s.host && c->dock->parentWidget() == s.host)
            return s.site;
    return nullptr;
}

bool TDockUtil::IsFloating(const QWidget* client) const
{
    const TClient* c = ClientRec(client);
    return c && c->dock && c->dock->isFloating();
}

bool TDockUtil::CanDock(const QWidget* site, const QWidget* client) const
{
    const int si = IndexOfSite(site);
    const int ci = IndexOfClient(client);
    // Registered controls use the owner recorded at Setup, while others are looked up live; both
    // owners must be non-null to count as the same, so two free windows without owners are not a
    // same-owner pair.
    const QObject* siteOwner = si >= 0 ? m_sites[static_cast<size_t>(si)].owner : OwnerOf(site);
    const QObject* clientOwner = ci >= 0 ? m_clients[static_cast<size_t>(ci)].owner : OwnerOf(client);
    const bool sameOwner = site && client && siteOwner && clientOwner && siteOwner == clientOwner;
    // A site that is not registered has no mask (-1), which lets every client in.
    const int64_t mask = si >= 0 ? m_allowed[static_cast<size_t>(si)] : -1;
    return SiteGetSiteInfo(AllowAll, SameOwnerOnly, sameOwner, mask, ci);
}

void TDockUtil::UpdateAllowedAreas(TClient& c)
{
    if (!c.dock)
        return;
    // Each site's main window has the one area of its site; the client may use it when the site's
    // permission lets it in.
    Qt::DockWidgetAreas areas = Qt::NoDockWidgetArea;
    for (const TSite& s : m_sites)
        if (s.site && s.host && c.dock->parentWidget() == s.host && CanDock(s.site, c.client))
            areas |= AreaOf(s.site);
    // A dock whose parent is no registered host, or whose host's site refuses it, ends up with no
    // allowed area.
    c.dock->setAllowedAreas(areas);
}

bool TDockUtil::Setup(const std::vector<QWidget*>& sites, const std::vector<QWidget*>& splitters,
                      const std::vector<QWidget*>& clients, const std::vector<int64_t>& allowedClients)
{
    // Every check comes before the first change to a control.
    if (splitters.size() != sites.size() || allowedClients.size() != sites.size()) {
        Message(sErrWrongPara);
        return false;
    }
    // Each mask must fit 16 bits (0..0xFFFF), so -1 is refused here, although SiteGetSiteInfo
    // reads -1 as no restriction.
    for (int64_t m : allowedClients) {
        if (m < 0 || m > 0xFFFF) {
            Message(sErrWrongPara);
            return false;
        }
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        // Null entries are allowed and skipped from here on, which keeps the positions of all
        // other entries.
        if (sites[i] && !IsPanel(sites[i])) {
            Message(DFormat(sErrWrongSiteClass, static_cast<int>(i), NameOf(sites[i])));
            return false;
        }
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        // A client must be a panel or a top-level window (a form).
        if (clients[i] && !IsPanel(clients[i]) && !clients[i]->isWindow()) {
            Message(DFormat(sErrWrongClientClass, static_cast<int>(i), NameOf(clients[i])));
            return false;
        }
    }
    if (!sites.empty() && sites[0]) {
        // An owner mismatch only warns and does not stop Setup; the message joins its two texts
        // with CR LF and names the client's index.
        const QObject* owner0 = OwnerOf(sites[0]);
        for (size_t i = 0; i < clients.size(); ++i)
            if (clients[i] && OwnerOf(clients[i]) != owner0)
                Message(DFormat(sErrWrongClientOwner01 + "\r\n" + sErrWrongClientOwner02, static_cast<int>(i),
                                NameOf(clients[i])));
    }

    // Records are sized like the argument lists, so site i and client i keep their argument
    // positions.
    m_sites.assign(sites.size(), TSite{});
    m_clients.assign(clients.size(), TClient{});
    m_allowed = allowedClients;
    for (size_t i = 0; i < sites.size(); ++i) {
        QWidget* site = sites[i];
        if (!site)
            continue;
        TSite& s = m_sites[i];
        s.site = site;
        s.splitter = splitters[i];
        s.owner = OwnerOf(site);
        // The site's dock area lives in a main window embedded in the panel.
        auto* host = new QMainWindow(site, Qt::Widget);
        // QMainWindow makes itself a window whatever the flags say: the host is a child of its panel.
        host->setWindowFlags(Qt::Widget);
        host->setObjectName(site->objectName() + QStringLiteral("_DockHost"));
        // Nested docks let several clients share one side of a host.
        host->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
        auto* layout = site->layout();
        // A site without a layout gets a vertical one without margins, so the host fills the
        // panel.
        if (!layout) {
            layout = new QVBoxLayout(site);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(host);
        host->show();
        s.host = host;
        // The splitter starts hidden; UpdateSite shows it when a docked client in the site becomes
        // visible as its only visible client.
        if (s.splitter)
            s.splitter->setVisible(false);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        QWidget* client = clients[i];
        if (!client)
            continue;
        TClient& c = m_clients[i];
        c.client = client;
        c.owner = OwnerOf(client);
        c.isForm = client->isWindow();
        // isHidden, not isVisible: a client of a window that is not yet shown still counts as
        // visible unless it was hidden explicitly.
        c.visible = !client->isHidden();
        c.bounds = client->geometry();
        // The dock's parent is the client's former window, or nothing for a free form.
        c.home = client->parentWidget() ? client->parentWidget()->window() : nullptr;
        auto* dock = new QDockWidget(client->windowTitle(), c.home);
        dock->setObjectName(client->objectName());
        dock->setWidget(client);
        // The client is shown inside the dock; the dock's own visibility is set later from the
        // stored Visible value.
        client->show();
        c.dock = dock;
        auto* filter = new TClientWinProcClass(this, client);
        c.filter = filter;
        dock->installEventFilter(filter);
        // The lambdas hold a QPointer so a destroyed client is ignored; the dock is their context
        // object, so the connections end with it.
        QPointer<QWidget> cp = client;
        QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [this, cp](bool visible) {
            // Floating docks do not change splitters, since they sit in no site.
            if (cp && !IsFloating(cp))
                UpdateSite(SiteOfClient(cp), cp, visible);
        });
        QObject::connect(dock, &QDockWidget::topLevelChanged, dock, [this, cp](bool) {
            if (TClient* rec = ClientRec(cp))
                UpdateAllowedAreas(*rec);
        });
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        TClient& c = m_clients[i];
        if (!c.client)
            continue;
        if (!LoadClient(c.client, NameOf(c.client), true)) {
            if (!m_sites.empty() && m_sites[0].site)
                DockInto(0, c);
            else
                Float(c, c.bounds);
        }
    }
    // Sites come last, after every client has its dock; QMainWindow::restoreState matches docks by
    // object name, which was copied from the client above.
    for (size_t i = 0; i < sites.size(); ++i)
        if (m_sites[i].site)
            LoadSite(m_sites[i].site, "DockSites", std::to_string(i));
    return true;
}

void TDockUtil::DockInto(int siteIndex, TClient& c)
{
    // siteIndex must be valid: callers pass 0 after checking m_sites is not empty, a clamped
    // index, or a result of IndexOfSite.
    TSite& s = m_sites[static_cast<size_t>(siteIndex)];
    if (!s.host || !c.dock)
        return;
    // All areas are allowed while the dock is placed; UpdateAllowedAreas narrows them again once
    // it sits in its new host.
    c.dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    // Into the site's layout first: a dock that floated without ever being docked has no place to go
    // back to, and unfloating it before would leave it floating.
    s.host->addDockWidget(AreaOf(s.site), c.dock);
    c.dock->setFloating(false);
    UpdateAllowedAreas(c);
}

void TDockUtil::ManualDock(QWidget* client, QWidget* site)
{
    TClient* c = ClientRec(client);
    const int si = IndexOfSite(site);
    if (c && si >= 0)
        DockInto(si, *c);
}

void TDockUtil::Float(TClient& c, QRect r)
{
    if (!c.dock)
        return;
    // Stored bounds may come from another screen layout: keep the window on the available screen
    // area and never smaller than a usable minimum.
    QScreen* screen = QGuiApplication::screenAt(r.center());
    // screenAt returns null for a point outside every screen, so the primary screen is tried next,
    // then a fixed 1024 x 768 area.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The lower bound min(kMinFloatWidth, avail.width()) never exceeds the upper one, as
    // std::clamp requires; a stored width of 3000 on a screen 1920 wide becomes 1920.
    const int w = std::clamp(r.width(), std::min(kMinFloatWidth, avail.width()), avail.width());
    const int h = std::clamp(r.height(), std::min(kMinFloatHeight, avail.height()), avail.height());
    // x is kept so that the whole width fits: with width 1920 on a 1920-wide area at 0, any stored
    // x becomes 0.
    const int x = std::clamp(r.x(), avail.x(), avail.x() + avail.width() - w);
    const int y = std::clamp(r.y(), avail.y(), avail.y() + avail.height() - h);
    // A floating dock keeps a parent window so that it goes with it: its site's main window, the
    // first site's, or the window the client came from.
    if (!qobject_cast<QMainWindow*>(c.dock->parentWidget())) {
        QWidget* parent = !m_sites.empty() && m_sites[0].host ? m_sites[0].host.data() : c.home.data();
        // A dock whose parent is already a main window keeps it; otherwise it takes the first
        // site's host, or else the client's home window.
        if (c.dock->parentWidget() != parent)
            c.dock->setParent(parent);
    }
    c.dock->setFloating(true);
    // Left and top place the window with its frame, as the operator saw it.
    c.dock->resize(w, h);
    c.dock->move(x, y);
    UpdateAllowedAreas(c);
}

bool TDockUtil::LoadClient(QWidget* client, const std::string& section, bool doDock)
{
    TClient* c = ClientRec(client);
    if (!c || !c->dock)
        return false;
    TIniFile ini(GetLayoutFileName());
    // Defaults for missing keys: the geometry remembered at Setup for a floating or parentless
    // dock, otherwise the client's current geometry.
    const QRect cur = c->dock->isFloating() || !c->dock->parentWidget() ? c->bounds : c->client->geometry();
    const int top = ini.ReadInteger(section, "Top", cur.y());
    const int left = ini.ReadInteger(section, "Left", cur.x());
    const int height = ini.ReadInteger(section, "Height", cur.height());
    const int width = ini.ReadInteger(section, "Width", cur.width());
    // DockHost defaults to 1 and is clamped to 0..sites-1, so the -1 that SaveClient writes for a
    // floating client, or any value with a single site, becomes 0.
    int host = ini.ReadInteger(section, "DockHost", 1);
    const bool visible = ini.ReadBool(section, "Visible", c->visible);
    host = std::clamp(host, 0, std::max(static_cast<int>(m_sites.size()) - 1, 0));
    const bool docked = ini.ReadBool(section, "Docked", false);
    const bool haveSite = host < static_cast<int>(m_sites.size()) && m_sites[static_cast<size_t>(host)].site;
    if (!docked || !haveSite) {
        // Not docked, or no site to dock into: the client floats at its bounds.
        c->client->setMinimumWidth(0);
        // Size limits left from an earlier docked state are lifted before the client floats.
        c->client->setMaximumHeight(QWIDGETSIZE_MAX);
        Float(*c, QRect(left, top, width, height));
    } else if (ini.SectionExists(section)) {
        if (doDock)
            DockInto(host, *c);
        // Negative stored sizes become 0.
        c->client->resize(std::max(width, 0), std::max(height, 0));
    } else {
        return false;
    }
    // Visibility is applied after placement on both the floating and the docked path.
    c->dock->setVisible(visible);
    return true;
}

void TDockUtil::SaveClient(QWidget* client, const std::string& section)
{
    TClient* c = ClientRec(client);
    if (!c || !c->dock)
        return;
    TIniFile ini(GetLayoutFileName());
    const bool floating = c->dock->isFloating() || !c->dock->parentWidget();
    // A dock counts as visible when it is shown, or when it is not hidden and would show with its
    // window, so a layout saved while the window is hidden keeps its docks visible.
    ini.WriteBool(section, "Visible", c->dock->isVisible() || (!c->dock->isHidden() && c->dock->isVisibleTo(c->dock->window())));
    ini.WriteBool(section, "Docked", !floating);
    // Failures after this point are not reported (as the original layout writer behaved).
    QRect r = c->client->geometry();
    int hostIndex = -1;
    if (floating) {
        // A floating dock stores its frame's top-left with the dock's inner size, matching Float,
        // which resizes and then moves the framed window.
        r = QRect(c->dock->frameGeometry().topLeft(), c->dock->size());
    } else {
        // -1 when the docked client's site cannot be found.
        hostIndex = IndexOfSite(SiteOfClient(client));
    }
    ini.WriteInteger(section, "DockHost", hostIndex);
    ini.WriteInteger(section, "Height", r.height());
    ini.WriteInteger(section, "Width", r.width());
    ini.WriteInteger(section, "Top", r.y());
    ini.WriteInteger(section, "Left", r.x());
    if (!floating && hostIndex >= 0) {
        const Qt::DockWidgetArea a = AreaOf(m_sites[static_cast<size_t>(hostIndex)].site);
        // 1 horizontal, 2 vertical, as the dock orientation was stored.
        ini.WriteInteger(section, "Orientation", a == Qt::LeftDockWidgetArea || a == Qt::RightDockWidgetArea ? 2 : 1);
    }
}

void TDockUtil::SaveSite(QWidget* site, const std::string& section, const std::string& key)
{
    if (!site)
        return;
    TIniFile ini(GetLayoutFileName());
    ini.WriteInteger(section, key + "_Width", site->width());
    if (QMainWindow* host = HostOf(site)) {
        const QByteArray state = host->saveState();
        // The host's saved state is binary, so it is stored as upper-case hex, two digits per
        // byte.
        ini.WriteString(section, key + "_Data", StrToHexStr(state.toStdString()));
    }
}

void TDockUtil::LoadSite(QWidget* site, const std::string& section, const std::string& key)
{
    if (!site)
        return;
    TIniFile ini(GetLayoutFileName());
    // The width defaults to 200 and negative values become 0; the height stays as it is.
    site->resize(std::clamp(ini.ReadInteger(section, key + "_Width", 200), 0, QWIDGETSIZE_MAX), site->height());
    const std::string data = ini.ReadString(section, key + "_Data", "");
    if (data.empty())
        return;
    // An empty result here (odd length or a bad digit) skips the restore below.
    const std::string bytes = HexStrToStr(data);
    QMainWindow* host = HostOf(site);
    // The dock framework checks the whole stream before it changes anything: damaged data loads
    // nothing.
    if (!bytes.empty() && host)
        host->restoreState(QByteArray::fromStdString(bytes));
}

void TDockUtil::SaveLayout()
{
    for (TClient& c : m_clients)
        if (c.client)
            SaveClient(c.client, NameOf(c.client));
    for (size_t i = 0; i < m_sites.size(); ++i)
        if (m_sites[i].site)
            SaveSite(m_sites[i].site, "DockSites", std::to_string(i));
}

// siteIndex must be valid; only docks in this site's host that are neither floating nor explicitly
// hidden are counted.
int TDockUtil::VisibleClients(int siteIndex) const
{
    int n = 0;
    const TSite& s = m_sites[static_cast<size_t>(siteIndex)];
    for (const TClient& c : m_clients)
        if (c.dock && s.host && !c.dock->isFloating() && c.dock->parentWidget() == s.host && !c.dock->isHidden())
            ++n;
    return n;
}

void TDockUtil::UpdateSite(QWidget* site, QWidget* client, bool visible)
{
    if (!site || !client)
        return;
    const int si = IndexOfSite(site);
    QWidget* splitter = si >= 0 ? m_sites[static_cast<size_t>(si)].splitter.data() : nullptr;
    const int n = si >= 0 ? VisibleClients(si) : 0;
    // The splitter hides when no docked client is visible and shows when a client becomes visible
    // as the only one; with two or more visible clients it is left as it is.
    if (n == 0 && splitter)
        splitter->hide();
    if (visible && n == 1 && splitter)
        splitter->show();
    // Only hiding notifies, so OnClientNotify hears of a docked client that was closed or hidden.
    if (!visible && OnClientNotify)
        OnClientNotify(client);
}

std::string TDockUtil::StrToHexStr(const std::string& s)
{
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char ch : s) {
        // High nibble first: the byte 0x3C gives "3C".
        out += kDigits[ch >> 4];
        out += kDigits[ch & 15];
    }
    return out;
}

std::string TDockUtil::HexStrToStr(const std::string& s)
{
    auto digit = [](char ch) {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        return -1;
    };
    // An odd length cannot hold whole bytes and yields an empty result, as does any invalid digit;
    // upper- and lower-case digits are both accepted.
    if (s.size() % 2 != 0)
        return {};
    std::string out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = digit(s[i]), lo = digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // "3c" gives 3 << 4 | 12, the byte 0x3C.
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}
