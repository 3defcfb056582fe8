// The remap tree over a real remapper: rows follow the remapper's events, hidden rows, the edits of
// the remapped column with their refusals, the service list of the table generator, sorting by "#".
#include "QZ_RemapTree.h"

#include "RemapServiceFixture.h"
#include "RemapperClass.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The fixture wires a real remapper to the tree model the way a page would. Remapper events drive
// the model's row updates, and the model's messages and service-list calls are recorded in vectors
// that the tests read.
struct Tree : ::testing::Test {
    // Declared before the model, so it is constructed first and the model can take its address; in
    // destruction the model goes first.
    TPIDRemapper r;
    TRemapTreeModel model{&r};
    std::vector<std::string> messages;
    // Calls are recorded in the order they arrive, so both repeats and order can be checked.
    std::vector<std::string> generator; // "add <sid>", "del <sid>", "upd <kind>"
    // For each service entry, holds the adds minus the deletes, never below zero.
    // FindOwnServiceEntry answers from this count, so a second add would show up as 2.
    std::map<TPIDFilterData*, int> listed;

    void SetUp() override
    {
        // The hooks are set before any test adds entries, so the model sees every event from the
        // first row on. A routing event reaches the model as a mode change.
        r.OnEntryAdded = [this](TPIDFilterData* e) { model.EntryAdded(e); };
        r.OnEntryRemoved = [this](TPIDFilterData* e) { model.EntryRemoved(e); };
        r.OnEntryChanged = [this](TPIDFilterData* e) { model.EntryChanged(e); };
        r.OnEntryRouted = [this](TPIDFilterData* e) { model.EntryModeChanged(e); };
        model.OnMessage = [this](const QString& t) { messages.push_back(t.toStdString()); };
        // operator[] inserts a zero count for an entry it has not seen, so an unknown service
        // reads as not listed.
        model.Services.FindOwnServiceEntry = [this](TPIDFilterData* s) { return listed[s] > 0; };
        model.Services.AddServiceEntry = [this](TPIDFilterData* s) {
            ++listed[s];
            generator.push_back("add " + std::to_string(s->ServiceID));
        };
        model.Services.DeleteServiceEntry = [this](TPIDFilterData* s) {
            // Deleting a service that is not listed is still logged, but it does not push the
            // count below zero.
            if (listed[s] > 0) --listed[s];
            generator.push_back("del " + std::to_string(s->ServiceID));
        };
        model.Services.UpdateServiceEntry = [this](TPIDFilterData* e) { generator.push_back("upd " + std::to_string(e->Kind)); };
    }
    // A service of slot 0 channel 1 with PMT, PCR, one video stream and one ECM.
    void AddService(uint16_t sid, uint16_t pmt, uint16_t video, const char* name, uint16_t ecm = 0)
    {
        AddRemapService(r, sid, pmt, video, name, ecm);
    }
    // Scans the top-level rows by ServiceID and returns an invalid index when nothing matches.
    QModelIndex Row(uint16_t sid) const
    {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.EntryOf(model.index(i, 0))->ServiceID == sid) return model.index(i, 0);
        return {};
    }
    // Returns the first child of the given kind under the service's row, or an invalid index when
    // there is none.
    QModelIndex Child(uint16_t sid, uint8_t kind) const
    {
        const QModelIndex s = Row(sid);
        for (int i = 0; i < model.rowCount(s); ++i)
            if (model.EntryOf(model.index(i, 0, s))->Kind == kind) return model.index(i, 0, s);
        return {};
    }
};

TEST_F(Tree, RowsFollowTheRemapperAndArriveHidden)
{
    AddService(0x10, 0x100, 0x101, "Eins");
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex s = Row(0x10);
    EXPECT_EQ(model.data(s).toString(), "Eins");
    EXPECT_EQ(model.rowCount(s), 4); // service ID, PMT, PCR, video
    EXPECT_EQ(model.data(Child(0x10, PIDKind::PMT)).toString(), "0x0100");
    EXPECT_EQ(model.data(Child(0x10, PIDKind::PMT).siblingAtColumn(2)).toString(), "PMT PID");
    // A new service row stays hidden until one of its PIDs is routed.
    EXPECT_TRUE(model.IsHidden(s));
    // Routing the video shows it and adds the service to the generator once.
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    // The visibility pass runs before IsHidden is read, so the check sees the state after routing.
    model.UpdateNodeVisibility({});
    EXPECT_FALSE(model.IsHidden(s));
    EXPECT_FALSE(model.IsHidden(Child(0x10, PIDKind::Stream)));
    // The hook writes the service ID in decimal, so 0x10 appears as "add 16".
    EXPECT_EQ(std::count(generator.begin(), generator.end(), "add 16"), 1);
    // Removing the entries of the module channel takes away the service row together with its
    // children.
    r.RemoveModuleEntries("DVB-S", 0, 1);
    EXPECT_EQ(model.rowCount(), 0);
    // Nothing left to remove (an input page forgetting an analysis it never had): no heading comes.
    r.RemoveModuleEntries("DVB-S", 0, 1);
    EXPECT_EQ(model.rowCount(), 0);
}

// The ECM is routed after the video is already listed, so a second add would raise the count to 2.
TEST_F(Tree, RoutingTheECMOfAOneStreamServiceDoesNotAddItTwice)
{
    AddService(0x10, 0x100, 0x101, "Eins", 0x1F0);
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x1F0, PIDKind::ECM);
    EXPECT_EQ(listed[model.EntryOf(Row(0x10))], 1);
    // Dropping everything removes it once and it is gone.
    r.UnroutePID("DVB-S", 0, 1, 0x10, 0x1F0, PIDKind::ECM);
    r.UnroutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    EXPECT_EQ(listed[model.EntryOf(Row(0x10))], 0);
}

TEST_F(Tree, RemappedColumnEditsAndRefusals)
{
    // Automatic remapping is off because with it on, the PID cells cannot be edited, as the
    // editability test shows.
    r.SetAutoRemap(false);
    AddService(0x10, 0x100, 0x101, "Eins", 0x1F0);
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x1F0, PIDKind::ECM);
    // Each case gives the child row's kind, the typed text, whether NewText accepts it, and the
    // single message expected when it is refused.
    struct Case {
        uint8_t Kind;
        const char* Text;
        bool Ok;
        const char* Message;
    };
    // The cases run in order on the same entries, so an accepted edit changes the starting state
    // of the later ones. Hex text is read as well: "0x17" is 23, a reserved PID without a name,
    // hence "(?)". Among the PID rows 8190 is accepted and 8191 is refused as NULL. The service-ID
    // row takes values up to 65535, so 65536 is refused there.
    const std::vector<Case> cases = {
        {PIDKind::PMT, "8191", false, "Eingegebene PID ist reserviert (NULL)!"},
        {PIDKind::PMT, "31", false, "Eingegebene PID ist reserviert (SIT)!"},
        {PIDKind::PMT, "0x17", false, "Eingegebene PID ist reserviert (?)!"},
        {PIDKind::PMT, "16", false, "Eingegebene PID ist reserviert (NIT)!"},
        {PIDKind::PMT, "8192", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::ECM, "8192", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::ECM, "65535", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::PMT, "0", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::PMT, "zwei", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::ServiceId, "65534", true, ""},
        {PIDKind::ServiceId, "65536", false, "Eingegebene PID ist ungültig!"},
        {PIDKind::ServiceId, "5", true, ""}, // no reserved test on the service-ID row
        {PIDKind::Stream, "0x1388", true, ""},
        {PIDKind::ECM, "8190", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        messages.clear();
        // Column 1 of a child row is its remapped-PID cell.
        const QModelIndex cell = Child(0x10, c.Kind).siblingAtColumn(1);
        TPIDFilterData* e = model.EntryOf(cell);
        // Target and mode are taken before each edit, so a refused edit can be shown to leave both
        // untouched.
        const uint16_t target = e->TargetPID;
        const uint8_t mode = e->Mode;
        EXPECT_EQ(model.NewText(cell, c.Text), c.Ok);
        if (c.Ok) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(e->Mode, PIDMode::Remap);
            // An accepted value is shown as "0x" and four hex digits; for example 5 shows as
            // "0x0005".
            EXPECT_EQ(model.data(cell).toString(), QString::asprintf("0x%4.4x", e->TargetPID));
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{c.Message});
            EXPECT_EQ(e->TargetPID, target);
            EXPECT_EQ(e->Mode, mode);
        }
    }
    // "0xFFFF" on the PMT row drops the PMT; "0x" changes nothing; empty passes again.
    const QModelIndex pmt = Child(0x10, PIDKind::PMT).siblingAtColumn(1);
    EXPECT_TRUE(model.NewText(pmt, "0xFFFF"));
    EXPECT_EQ(model.EntryOf(pmt)->Mode, PIDMode::Drop);
    EXPECT_FALSE(model.NewText(pmt, "0x"));
    const QModelIndex video = Child(0x10, PIDKind::Stream).siblingAtColumn(1);
    EXPECT_TRUE(model.NewText(video, ""));
    EXPECT_EQ(model.EntryOf(video)->Mode, PIDMode::Pass);
    EXPECT_EQ(model.EntryOf(video)->TargetPID, 0xFFFF);
}

// The service name in column 1 and "#" in column 6 can be edited. PID cells can be edited only
// with automatic remapping off, and column 2 cannot be edited in either case.
TEST_F(Tree, ServiceNameProviderAndEditability)
{
    AddService(0x10, 0x100, 0x101, "Eins");
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    const QModelIndex name = Row(0x10).siblingAtColumn(1);
    ASSERT_TRUE(model.CanEditCell(name));
    EXPECT_TRUE(model.CanEditCell(Row(0x10).siblingAtColumn(6)));
    // Automatic remapping on: PID rows are not editable.
    EXPECT_FALSE(model.CanEditCell(Child(0x10, PIDKind::Stream).siblingAtColumn(1)));
    r.SetAutoRemap(false);
    EXPECT_TRUE(model.CanEditCell(Child(0x10, PIDKind::Stream).siblingAtColumn(1)));
    EXPECT_FALSE(model.CanEditCell(Row(0x10).siblingAtColumn(2)));

    // The text is split at the semicolon into service name and provider. Setting a name switches
    // the entry to Remap, and empty text switches it back to Pass.
    EXPECT_TRUE(model.setData(name, "Neu;Anbieter"));
    TPIDFilterData* s = model.EntryOf(name);
    EXPECT_EQ(s->NewServiceName, "Neu");
    EXPECT_EQ(s->NewProviderName, "Anbieter");
    EXPECT_EQ(s->Mode, PIDMode::Remap);
    EXPECT_TRUE(model.setData(name, ""));
    EXPECT_EQ(s->Mode, PIDMode::Pass);
}

// The new name and provider go into the SDT in Windows-1252: a character that code page lacks, in
// either part, is refused with a message and the service keeps its names.
TEST_F(Tree, ServiceNamesTheSDTCannotCarryAreRefused)
{
    // The cases run in order: the first one is accepted, and the refused ones must leave the first
    // case's names in place.
    AddService(0x10, 0x100, 0x101, "Eins");
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    const QModelIndex name = Row(0x10).siblingAtColumn(1);
    TPIDFilterData* s = model.EntryOf(name);
    const std::string refused = "Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: ";
    const struct {
        const char* Text;
        const char* Name;     // kept or taken
        const char* Provider;
        std::string Message;
    } cases[] = {
        {"Grüße[0x3B] Télé;Öko AG €", "Grüße[0x3B] Télé", "Öko AG €", ""},
        {"Łódź;Öko AG", "Grüße[0x3B] Télé", "Öko AG €", refused + "Łź"},
        {"Nord;Kraków → Süd", "Grüße[0x3B] Télé", "Öko AG €", refused + "→"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        messages.clear();
        EXPECT_EQ(model.setData(name, QString::fromUtf8(c.Text)), c.Message.empty());
        EXPECT_EQ(messages, c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
        EXPECT_EQ(s->NewServiceName, c.Name);
        EXPECT_EQ(s->NewProviderName, c.Provider);
        // The mode stays Remap after a refusal because the accepted first case already set it.
        EXPECT_EQ(s->Mode, PIDMode::Remap);
    }
}

TEST_F(Tree, SortByNumberListsUnsetLastBothWays)
{
    // Pairs of service ID and "#" value, where -1 means unset.
    const std::vector<std::pair<uint16_t, int>> services{{1, -1}, {2, 5}, {3, 1}, {4, -1}, {5, 3}};
    for (auto [sid, n] : services) {
        AddService(sid, static_cast<uint16_t>(0x100 + sid), static_cast<uint16_t>(0x200 + sid), "S");
        // "#" is set directly on the entries, bypassing the model, so the order changes only when
        // a header is clicked.
        model.EntryOf(Row(sid))->Number = n;
    }
    auto order = [this] {
        std::vector<int> v;
        for (int i = 0; i < model.rowCount(); ++i) v.push_back(model.EntryOf(model.index(i, 0))->Number);
        return v;
    };
    // The first click on "#" sorts ascending, the second descending; in both directions the unset
    // values stay at the end.
    model.HeaderClick(6);
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 5, -1, -1}));
    model.HeaderClick(6);
    EXPECT_EQ(order(), (std::vector<int>{5, 3, 1, -1, -1}));
    model.HeaderClick(2); // sorting off: the order stays
    EXPECT_EQ(model.SortColumn(), -1);
    EXPECT_EQ(order(), (std::vector<int>{5, 3, 1, -1, -1}));
    // "#" below -1 becomes -1, text that is no number -1.
    EXPECT_TRUE(model.NewText(Row(2).siblingAtColumn(6), "-7"));
    EXPECT_EQ(model.EntryOf(Row(2))->Number, -1);
}

// With automatic remapping off, service 0x20 on DVB-T slot 1 passes PID 0x101, the same PID as the
// video of service 0x10, so the check reports a conflict.
TEST_F(Tree, ConflictsGiveOneRowPerEntry)
{
    r.SetAutoRemap(false);
    AddService(0x10, 0x100, 0x101, "Eins");
    TPIDData d("DVB-T", 1, 1);
    d.Kind = PIDKind::Stream;
    d.ServiceID = 0x20;
    d.PMTPID = 0x200;
    d.PCRPID = 0x101;
    d.ESPID = 0x101;
    d.ServiceName = "Zwei";
    r.AddServiceEntry(d);
    r.RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    r.RoutePID("DVB-T", 1, 1, 0x20, 0x101, PIDKind::Stream);
    const auto errors = model.CheckConflicts();
    ASSERT_FALSE(errors.empty());
    bool found = false;
    // There can be several errors, one per entry involved; the test only needs the one that names
    // "Zwei". Slot index 1 appears in it as "Modul 2".
    for (const auto& e : errors)
        if (PIDCheckErrorText(e) == "Passed PID = passed PID in \"Zwei\", Modul 2 Kanal 1") found = true;
    EXPECT_TRUE(found);
}

} // namespace
