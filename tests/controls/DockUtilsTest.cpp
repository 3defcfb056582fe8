// Dock layout helper with real dock widgets (offscreen): setup checks, permissions, layout file,
// notifications.
#include "DockUtils.h"

#include "CoreHooks.h"
#include "IniFile.h"
#include "TestSupport.h"

#include <QCloseEvent>
#include <climits>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A form with two site panels (bottom and left), two client panels and a client form.
struct Rig {
    // The form owns all four frames, so destroying the rig destroys them too.
    QWidget form;
    QFrame* site0;
    QFrame* site1;
    QFrame* panel0;
    QFrame* panel1;
    std::vector<std::string> messages;
    std::string file;

    Rig()
    {
        form.setObjectName("MainForm");
        form.resize(800, 600);
        site0 = new QFrame(&form);
        site0->setObjectName("pnlSite0");
        // site0 keeps the default alignment, which the tests below expect as the bottom dock area;
        // site1 is set to the left.
        site0->setGeometry(0, 400, 800, 200);
        site1 = new QFrame(&form);
        site1->setObjectName("pnlSite1");
        site1->setGeometry(0, 0, 150, 400);
        SetDockAlign(site1, TDockAlign::alLeft);
        panel0 = new QFrame(&form);
        panel0->setObjectName("pnlClient0");
        // With no section in the file, a client floats at these bounds, for example panel0 at
        // 200,50 with size 120x80.
        panel0->setGeometry(200, 50, 120, 80);
        panel1 = new QFrame(&form);
        panel1->setObjectName("pnlClient1");
        panel1->setGeometry(300, 150, 100, 60);
        // Each rig writes to a new temporary directory, so no layout carries over between cases
        // unless a test reuses the path, as rig2 does.
        file = qztest::MakeTempDir() + "/layout.dat";
        // Messages are captured, not shown; the destructor resets the hooks so that no later call
        // reaches this rig after it is gone.
        CoreHooks::Hooks().ShowPlainMessage = [this](const std::string& t) { messages.push_back(t); };
    }
    ~Rig() { CoreHooks::ResetHooks(); }

    // SaveOnDestroy is switched off, and the round-trip test writes the file only through an
    // explicit SaveLayout.
    std::unique_ptr<TDockUtil> Util()
    {
        auto u = std::make_unique<TDockUtil>();
        u->FileName = file;
        u->SaveOnDestroy = false;
        return u;
    }
};

} // namespace

TEST(DockUtils, HexTexts)
{
    // A non-hex digit or an odd digit count makes the whole decode empty rather than partial;
    // input letters may be lower case, output is upper case.
    EXPECT_EQ(TDockUtil::HexStrToStr("41G2"), "");
    EXPECT_EQ(TDockUtil::StrToHexStr("AZ"), "415A");
    EXPECT_EQ(TDockUtil::HexStrToStr("415a"), "AZ");
    EXPECT_EQ(TDockUtil::HexStrToStr("415"), ""); // half a pair
    // The explicit length keeps the embedded zero byte, so the round trip shows the conversion
    // works on bytes and does not stop at a terminator.
    const std::string bytes("\x00\xFF\x10\x7F", 4);
    EXPECT_EQ(TDockUtil::StrToHexStr(bytes), "00FF107F");
    EXPECT_EQ(TDockUtil::HexStrToStr(TDockUtil::StrToHexStr(bytes)), bytes);
}

TEST(DockUtils, DockingPermission)
{
    // The mask is 16 bits and bit n admits client n: 0x8000 is bit 15, so client 15 may dock,
    // while client 16 lies beyond 0xFFFF and is refused; a negative client passes any mask, and
    // allowAll with sameOwnerOnly still refuses a client of another owner.
    struct {
        bool allowAll, sameOwnerOnly, sameOwner;
        int64_t mask;
        int client;
        bool allowed;
    } cases[] = {
        {true, false, false, 0, 0, true},  {true, true, true, 0, 0, true},    {true, true, false, 0xFFFF, 0, false},
        {false, true, false, 1, 0, false}, {false, false, false, 1, 0, true}, {false, false, false, 1, 1, false},
        {false, false, false, 1, -1, true}, {false, false, false, -1, 3, true}, {false, false, false, 0x8000, 15, true},
        {false, false, false, 0xFFFF, 16, false}, {false, false, false, 70000, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteGetSiteInfo(c.allowAll, c.sameOwnerOnly, c.sameOwner, c.mask, c.client), c.allowed)
            << c.allowAll << c.sameOwnerOnly << c.sameOwner << " " << c.mask << " " << c.client;
}

TEST(DockUtils, SetupRefusesBadArgumentsWithoutTouchingAnything)
{
    QWidget plain;
    plain.setObjectName("plainSite");
    struct Case {
        const char* name;
        // Three swaps site1 for a plain QWidget; the numbers in the messages count from zero, so
        // #1 names that second entry, as it does the button client.
        int sites; // 2 = site0 + site1; 3 = site0 + plain
        int splitters;
        std::vector<int64_t> masks;
        bool buttonClient;
        std::string message;
    } cases[] = {
        {"two sites one splitter", 2, 1, {1, 1}, false, "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!"},
        {"fewer masks", 2, 2, {1}, false, "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!"},
        {"mask above 65535", 2, 2, {1, 65536}, false, "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!"},
        {"negative mask", 2, 2, {-1, 1}, false, "Fehler: Unterschiedliche Anzahl DockSites und DockSplitters!"},
        {"site not a panel", 3, 2, {1, 1}, false, "Fehler: DockSite #1 (plainSite) muss vom Typ TPanel sein!"},
        {"client not a panel or form", 2, 2, {1, 1}, true,
         "Fehler: DockClient #1 (btnNo) muss vom Typ TPanel oder TForm sein!"},
    };
    // A fresh rig per case keeps one refusal from leaving state behind for the next.
    for (const Case& c : cases) {
        Rig rig;
        // The button sits on the form in every case but is passed as a client only when
        // buttonClient is set.
        auto* button = new QPushButton(&rig.form); // a child control: neither panel nor form
        button->setObjectName("btnNo");
        auto u = rig.Util();
        std::vector<QWidget*> sites = {rig.site0, c.sites == 3 ? static_cast<QWidget*>(&plain) : rig.site1};
        std::vector<QWidget*> splitters(static_cast<size_t>(c.splitters), nullptr);
        std::vector<QWidget*> clients = {rig.panel0, c.buttonClient ? static_cast<QWidget*>(button) : rig.panel1};
        // Masks must match the sites in count and lie within 0..65535; mismatched counts and
        // out-of-range masks give the same single message.
        EXPECT_FALSE(u->Setup(sites, splitters, clients, c.masks)) << c.name;
        EXPECT_EQ(rig.messages, std::vector<std::string>{c.message}) << c.name;
        // A refusal must leave no layout on the site, the client still on the form and no dock
        // widget, so Setup checks everything before it builds anything.
        EXPECT_EQ(rig.site0->layout(), nullptr) << c.name;
        EXPECT_EQ(rig.panel0->parentWidget(), &rig.form) << c.name;
        EXPECT_EQ(u->DockOf(rig.panel0), nullptr) << c.name;
    }
}

TEST(DockUtils, NoSectionFloatsAtCurrentBoundsAndSiteWidthIs200)
{
    Rig rig;
    rig.panel1->hide();
    auto u = rig.Util();
    // With no layout file, Setup floats each client at its current bounds and gives each site the
    // width 200.
    ASSERT_TRUE(u->Setup({rig.site0, rig.site1}, {nullptr, nullptr}, {rig.panel0, rig.panel1}, {3, 3}));
    EXPECT_TRUE(rig.messages.empty());
    EXPECT_TRUE(u->IsFloating(rig.panel0));
    EXPECT_EQ(u->DockOf(rig.panel0)->pos(), QPoint(200, 50));
    EXPECT_EQ(u->DockOf(rig.panel0)->size(), QSize(120, 80));
    EXPECT_FALSE(u->DockOf(rig.panel0)->isHidden());
    EXPECT_TRUE(u->DockOf(rig.panel1)->isHidden()); // keeps its visibility
    EXPECT_EQ(rig.site0->width(), 200);
    EXPECT_EQ(rig.site1->width(), 200);

    // Site widths from the file outside what a widget can take are bounded by the widget.
    TIniFile(rig.file).WriteInteger("DockSites", "0_Width", -500);
    TIniFile(rig.file).WriteInteger("DockSites", "1_Width", INT_MAX);
    // LoadSite reads "<prefix>_Width" from the given section; the test checks only that the width
    // stays within what a widget accepts.
    u->LoadSite(rig.site0, "DockSites", "0");
    u->LoadSite(rig.site1, "DockSites", "1");
    EXPECT_GE(rig.site0->width(), 0);
    EXPECT_LE(rig.site1->width(), QWIDGETSIZE_MAX);
}

TEST(DockUtils, AClientFloatedAtSetupDocksWhereTheProgramPutsIt)
{
    // Without a section the clients float; the program then docks them by hand, each into its site
    // (left and bottom), and floating and docking again keeps working.
    Rig rig;
    auto u = rig.Util();
    ASSERT_TRUE(u->Setup({rig.site0, rig.site1}, {nullptr, nullptr}, {rig.panel0, rig.panel1}, {3, 3}));
    ASSERT_TRUE(u->IsFloating(rig.panel0));
    // The sites' dock hosts are children of their panels, never windows of their own.
    for (QFrame* site : {rig.site0, rig.site1}) {
        ASSERT_NE(u->HostOf(site), nullptr);
        EXPECT_FALSE(u->HostOf(site)->isWindow());
        EXPECT_EQ(u->HostOf(site)->parentWidget(), site);
    }
    const std::pair<QFrame*, QFrame*> cases[] = {{rig.panel0, rig.site0}, {rig.panel1, rig.site1}};
    for (auto [client, site] : cases) {
        u->ManualDock(client, site);
        EXPECT_FALSE(u->IsFloating(client)) << client->objectName().toStdString();
        EXPECT_EQ(u->SiteOfClient(client), site) << client->objectName().toStdString();
        // A float done directly on the dock widget is seen by IsFloating, and ManualDock docks the
        // client again from there.
        u->DockOf(client)->setFloating(true);
        EXPECT_TRUE(u->IsFloating(client));
        u->ManualDock(client, site);
        EXPECT_EQ(u->SiteOfClient(client), site) << client->objectName().toStdString();
    }
    // Unknown clients or sites change nothing.
    u->ManualDock(rig.panel0, nullptr);
    u->ManualDock(nullptr, rig.site0);
    // panel0 stays in site0, where the loop above last docked it.
    EXPECT_EQ(u->SiteOfClient(rig.panel0), rig.site0);
}

TEST(DockUtils, DockHostIsClampedToTheSites)
{
    struct {
        int dockHost;
        int site;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {-3, 0}};
    for (const auto& c : cases) {
        Rig rig;
        TIniFile ini(rig.file);
        ini.WriteBool("pnlClient0", "Docked", true);
        ini.WriteInteger("pnlClient0", "DockHost", c.dockHost);
        auto u = rig.Util();
        // Only panel0 is a client, and masks {1,1} let client 0 dock in either site.
        ASSERT_TRUE(u->Setup({rig.site0, rig.site1}, {nullptr, nullptr}, {rig.panel0}, {1, 1}));
        EXPECT_FALSE(u->IsFloating(rig.panel0));
        QWidget* expected = c.site == 0 ? static_cast<QWidget*>(rig.site0) : rig.site1;
        EXPECT_EQ(u->SiteOfClient(rig.panel0), expected) << c.dockHost;
        const Qt::DockWidgetArea area = u->HostOf(expected)->dockWidgetArea(u->DockOf(rig.panel0));
        EXPECT_EQ(area, c.site == 0 ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea);
    }
}

TEST(DockUtils, MaskDecidesWhichClientMayDock)
{
    Rig rig;
    auto u = rig.Util();
    // One site with mask 1: bit 0 admits panel0 as client 0, and bit 1 is clear, so panel1 as
    // client 1 is refused.
    ASSERT_TRUE(u->Setup({rig.site0}, {nullptr}, {rig.panel0, rig.panel1}, {1}));
    QFrame stranger(&rig.form);
    EXPECT_TRUE(u->CanDock(rig.site0, rig.panel0));
    EXPECT_FALSE(u->CanDock(rig.site0, rig.panel1));
    EXPECT_TRUE(u->CanDock(rig.site0, &stranger)); // not registered: anywhere
    QFrame otherSite(&rig.form);
    // An unregistered site puts no restriction on any client.
    EXPECT_TRUE(u->CanDock(&otherSite, rig.panel1));
    // The permission becomes the dock widget's allowed areas once docked.
    TIniFile(rig.file).WriteBool("pnlClient1", "Docked", true);
    TIniFile(rig.file).WriteInteger("pnlClient1", "DockHost", 0);
    // LoadClient succeeds for panel1, but its refused mask shows as an empty set of allowed areas,
    // while panel0 may use only its site's bottom area.
    ASSERT_TRUE(u->LoadClient(rig.panel1, "pnlClient1", true));
    EXPECT_EQ(u->DockOf(rig.panel1)->allowedAreas(), Qt::NoDockWidgetArea);
    TIniFile(rig.file).WriteBool("pnlClient0", "Docked", true);
    ASSERT_TRUE(u->LoadClient(rig.panel0, "pnlClient0", true));
    EXPECT_EQ(u->DockOf(rig.panel0)->allowedAreas(), Qt::BottomDockWidgetArea);

    // With SameOwnerOnly, a client on another top-level form is refused whatever the mask, while a
    // client of the same form keeps its mask permission.
    u->SameOwnerOnly = true;
    QWidget otherForm;
    QFrame foreign(&otherForm);
    EXPECT_FALSE(u->CanDock(rig.site0, &foreign));
    EXPECT_TRUE(u->CanDock(rig.site0, rig.panel0));
}

namespace {
// A client form whose close handler logs itself and can refuse the close through ignore, so the
// order of handler and notification can be checked.
class ClientForm : public QWidget {
public:
    std::vector<std::string>* log = nullptr;
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        log->push_back("own close");
        if (refuse)
            e->ignore();
    }
};
} // namespace

TEST(DockUtils, CloseRunsTheFormsHandlerThenNotifiesAndHidingNotifies)
{
    Rig rig;
    std::vector<std::string> log;
    auto* tv = new ClientForm;
    // Qt::Window makes the client a separate window owned by the rig's form, so it is a form
    // client rather than a panel.
    tv->setParent(&rig.form, Qt::Window);
    tv->setObjectName("TVForm");
    tv->log = &log;
    auto u = rig.Util();
    u->OnClientNotify = [&](QWidget* c) { log.push_back("notify " + c->objectName().toStdString()); };
    TIniFile(rig.file).WriteBool("TVForm", "Docked", true);
    TIniFile(rig.file).WriteBool("pnlClient0", "Docked", true);
    // Both clients dock in site 0 from the file; mask 3 sets bits 0 and 1, so clients 0 and 1 are
    // admitted.
    ASSERT_TRUE(u->Setup({rig.site0}, {nullptr}, {tv, rig.panel0}, {3}));
    rig.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.form));
    ASSERT_FALSE(u->IsFloating(tv));
    EXPECT_TRUE(u->DockOf(tv)->isHidden()); // the form was not shown: it keeps that
    u->DockOf(tv)->show();
    ASSERT_TRUE(u->DockOf(rig.panel0)->isVisible());
    log.clear();

    // Even when the form refuses to close, the notification still follows its handler and the dock
    // widget stays visible.
    tv->refuse = true;
    u->DockOf(tv)->close();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "own close");
    EXPECT_EQ(log[1], "notify TVForm");
    EXPECT_TRUE(u->DockOf(tv)->isVisible()); // the form kept itself open

    log.clear();
    tv->refuse = false;
    u->DockOf(tv)->close();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "own close");
    EXPECT_EQ(log[1], "notify TVForm");
    EXPECT_FALSE(u->DockOf(tv)->isVisible());

    log.clear();
    u->DockOf(rig.panel0)->hide(); // hiding a docked client
    EXPECT_EQ(log, std::vector<std::string>{"notify pnlClient0"});
}

TEST(DockUtils, NilSitesNoSitesAndBadBoundsAreHandled)
{
    {
        // A nil site is skipped (no name is formatted, no owner read through it).
        Rig rig;
        auto u = rig.Util();
        TIniFile(rig.file).WriteBool("pnlClient0", "Docked", true);
        TIniFile(rig.file).WriteInteger("pnlClient0", "DockHost", 0);
        // A nullptr client entry is passed over as well, without a message.
        EXPECT_TRUE(u->Setup({nullptr, rig.site1}, {nullptr, nullptr}, {rig.panel0, nullptr}, {1, 1}));
        EXPECT_TRUE(rig.messages.empty());
        EXPECT_TRUE(u->IsFloating(rig.panel0)); // its site 0 is nil: it floats
    }
    {
        // No sites at all: docked entries float, nothing reads site 0.
        Rig rig;
        auto u = rig.Util();
        TIniFile(rig.file).WriteBool("pnlClient0", "Docked", true);
        // Empty vectors for sites, splitters and masks are accepted.
        EXPECT_TRUE(u->Setup({}, {}, {rig.panel0}, {}));
        EXPECT_TRUE(rig.messages.empty());
        EXPECT_TRUE(u->IsFloating(rig.panel0));
    }
    {
        // Bounds from the file land on the available screen area with a minimum size.
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        struct {
            int left, top, width, height;
        } cases[] = {{-5000, -5000, 100, 80}, {50000, 50000, 100, 80}, {10, 10, 0, 0}, {10, 10, -50, -50},
                     {0, 0, 100000, 100000}};
        for (const auto& c : cases) {
            Rig rig;
            TIniFile ini(rig.file);
            ini.WriteInteger("pnlClient0", "Left", c.left);
            ini.WriteInteger("pnlClient0", "Top", c.top);
            ini.WriteInteger("pnlClient0", "Width", c.width);
            ini.WriteInteger("pnlClient0", "Height", c.height);
            auto u = rig.Util();
            ASSERT_TRUE(u->Setup({rig.site0}, {nullptr}, {rig.panel0}, {1}));
            const QRect g(u->DockOf(rig.panel0)->pos(), u->DockOf(rig.panel0)->size());
            // contains needs the whole rectangle inside the available area, so oversized bounds
            // must shrink and off-screen ones move.
            EXPECT_TRUE(avail.contains(g)) << c.left << "," << c.top << " " << c.width << "x" << c.height;
            EXPECT_GE(g.width(), TDockUtil::kMinFloatWidth);
            EXPECT_GE(g.height(), TDockUtil::kMinFloatHeight);
        }
    }
}

TEST(DockUtils, LayoutRoundTripAndDamagedData)
{
    Rig rig;
    // The form is shown so that dock geometry and the saved state come from a real layout.
    rig.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.form));
    {
        TIniFile(rig.file).WriteBool("pnlClient0", "Docked", true);
        auto u = rig.Util();
        ASSERT_TRUE(u->Setup({rig.site0, rig.site1}, {nullptr, nullptr}, {rig.panel0, rig.panel1}, {3, 3}));
        ASSERT_FALSE(u->IsFloating(rig.panel0));
        ASSERT_TRUE(u->IsFloating(rig.panel1));
        // Moving the floating dock checks that Left and Top are saved from its current position,
        // not from where it first floated.
        u->DockOf(rig.panel1)->move(123, 234);
        u->SaveLayout();
    }
    TIniFile ini(rig.file);
    EXPECT_TRUE(ini.ReadBool("pnlClient0", "Docked", false));
    EXPECT_EQ(ini.ReadInteger("pnlClient0", "DockHost", -5), 1); // the clamped default docked it at 1
    EXPECT_EQ(ini.ReadInteger("pnlClient0", "Orientation", 0), 2);
    EXPECT_FALSE(ini.ReadBool("pnlClient1", "Docked", true));
    // A floating client is saved with DockHost -1.
    EXPECT_EQ(ini.ReadInteger("pnlClient1", "DockHost", 0), -1);
    EXPECT_EQ(ini.ReadInteger("pnlClient1", "Left", 0), 123);
    EXPECT_EQ(ini.ReadInteger("pnlClient1", "Top", 0), 234);
    // The site's dock state is saved as hex text under "1_Data"; a non-empty decode shows that the
    // hex is well formed.
    const std::string data = ini.ReadString("DockSites", "1_Data", "");
    EXPECT_FALSE(data.empty());
    EXPECT_FALSE(TDockUtil::HexStrToStr(data).empty());
    EXPECT_TRUE(ini.ValueExists("DockSites", "0_Width"));

    // The saved state reads back; a damaged one (valid hex, broken stream) loads nothing.
    Rig rig2;
    // rig2 reads the layout file that the first utility wrote.
    rig2.file = rig.file;
    auto u2 = rig2.Util();
    ASSERT_TRUE(u2->Setup({rig2.site0, rig2.site1}, {nullptr, nullptr}, {rig2.panel0, rig2.panel1}, {3, 3}));
    // The restored state puts panel0 back into site1, as saved.
    EXPECT_EQ(u2->SiteOfClient(rig2.panel0), rig2.site1);
    QMainWindow* host = u2->HostOf(rig2.site1);
    const QByteArray before = host->saveState();
    std::string damaged = TDockUtil::HexStrToStr(data);
    // XOR changes every third byte from offset 8 on, keeping the length and the hex valid while
    // breaking the stream's content.
    for (size_t i = 8; i < damaged.size(); i += 3)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    TIniFile(rig.file).WriteString("DockSites", "1_Data", TDockUtil::StrToHexStr(damaged));
    u2->LoadSite(rig2.site1, "DockSites", "1");
    // Comparing against the earlier state shows that a rejected stream leaves the current layout
    // as it was.
    EXPECT_EQ(host->saveState(), before);
    // Text that is not hex decodes to nothing and is likewise ignored.
    TIniFile(rig.file).WriteString("DockSites", "1_Data", "41G2");
    u2->LoadSite(rig2.site1, "DockSites", "1");
    EXPECT_EQ(host->saveState(), before);
    EXPECT_EQ(u2->SiteOfClient(rig2.panel0), rig2.site1);
}
