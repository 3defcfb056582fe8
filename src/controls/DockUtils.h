#pragma once
// Dock layout helper: turns panels of a window into dock sites and panels or forms into dock clients
// that the operator can dock into their sites or float as separate windows; restricts which client
// may dock where, reports closed or hidden clients, and keeps the arrangement in an ini file.
//
// On Qt's dock framework: each site panel embeds a QMainWindow whose dock area is the site's
// alignment (left, right, top, bottom; unaligned and client-aligned sites use the bottom area); each
// client is wrapped in a QDockWidget; floating is QDockWidget::setFloating at the stored bounds; the
// dock area separators are the splitters (a splitter widget handed in is only shown and hidden with
// its site's contents); "_Data" holds the hex of QMainWindow::saveState().
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The alignment of a site panel (a dynamic property of the panel, set by the window that owns it).
enum class TDockAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetDockAlign(QWidget* site, TDockAlign align);
TDockAlign DockAlign(const QWidget* site);

// The docking permission: pure, from the flags, the owners, the site's mask (-1: site not registered)
// and the client's index (-1: client not registered).
bool SiteGetSiteInfo(bool allowAll, bool sameOwnerOnly, bool sameOwner, int64_t siteMask, int clientIndex);

class TDockUtil {
public:
    TDockUtil();
    ~TDockUtil();
    TDockUtil(const TDockUtil&) = delete;
    TDockUtil& operator=(const TDockUtil&) = delete;

    std::string FileName;      // empty: the program's settings file (".dat")
    bool SaveOnDestroy = true;
    bool AllowAll = false;
    bool SameOwnerOnly = false;
    std::function<void(QWidget* client)> OnClientNotify;

    // Sites: panels (QFrame), nil entries skipped; splitters: one per site, nil where none; clients:
    // panels or forms (windows), nil entries skipped; masks: one per site, 0..65535, bit k allows
    // client k. False after an error message.
    bool Setup(const std::vector<QWidget*>& sites, const std::vector<QWidget*>& splitters,
               const std::vector<QWidget*>& clients, const std::vector<int64_t>& allowedClients);

    void SaveLayout();
    std::string GetLayoutFileName() const;
    int IndexOfSite(const QWidget* control) const;
    int IndexOfClient(const QWidget* control) const;
    void SaveClient(QWidget* client, const std::string& section);
    bool LoadClient(QWidget* client, const std::string& section, bool doDock);
    void SaveSite(QWidget* site, const std::string& section, const std::string& key);
    void LoadSite(QWidget* site, const std::string& section, const std::string& key);

    // Docks a registered client into a registered site (by the program, whatever the layout file says).
    void ManualDock(QWidget* client, QWidget* site);
    // Whether the client may dock into the site (the site's docking permission).
    bool CanDock(const QWidget* site, const QWidget* client) const;
    // Called when a docked client's visibility changes.
    void UpdateSite(QWidget* site, QWidget* client, bool visible);

    // The dock widget around a client, the main window embedded in a site, the site holding a client
    // (nullptr when floating or unknown).
    QDockWidget* DockOf(const QWidget* client) const;
    QMainWindow* HostOf(const QWidget* site) const;
    QWidget* SiteOfClient(const QWidget* client) const;
    bool IsFloating(const QWidget* client) const;

    static std::string StrToHexStr(const std::string& s);
    static std::string HexStrToStr(const std::string& s);

    // Smallest size a floating client is given.
    static constexpr int kMinFloatWidth = 64;
    static constexpr int kMinFloatHeight = 48;

private:
    struct TSite {
        QPointer<QWidget> site;
        QPointer<QWidget> splitter;
        QPointer<QMainWindow> host;
        QObject* owner = nullptr;
    };
    struct TClient {
        QPointer<QWidget> client;
        QPointer<QDockWidget> dock;
        QObject* owner = nullptr;
        bool isForm = false;
        bool visible = true;
        QRect bounds; // the client's own bounds at setup
        QPointer<QWidget> home; // the window the client came from
        QPointer<QObject> filter;
    };
    void Message(const std::string& text) const;
    void DockInto(int siteIndex, TClient& c);
    void Float(TClient& c, QRect bounds);
    void UpdateAllowedAreas(TClient& c);
    int VisibleClients(int siteIndex) const;
    TClient* ClientRec(const QWidget* client);
    const TClient* ClientRec(const QWidget* client) const;

    std::vector<TSite> m_sites;
    std::vector<TClient> m_clients;
    std::vector<int64_t> m_allowed;

    friend class TClientWinProcClass;
};
