// The output-table generator frame on the base unit's page: the service list of the device's own cable
// entry following the remap tree's routing, the version options, the automatic cable entries, the
// frame's configuration block (round trip, empty block, damaged blocks refused with nothing changed)
// and the tables built from the remap tree.
#include "BinHexEdit.h"
#include "DVB_DescNetwork.h"
#include "InputPageFixture.h"
#include "Layer_UDPIPBase.h"
#include "NumEdit.h"
#include "OperatorInput.h"
#include "PSI_SITableTree.h"
#include "QZ_PropFrame.h"
#include "RemapServiceFixture.h"
#include "RemapperClass.h"
#include "Remux.h"
#include "Stream.h"
#include "TableEditFrame.h"
#include "lcComp.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixture builds a remux with a fixed host address, the base-unit page on it, and takes the
// page's table frame and the remux's remapper. Message dialogs are caught into messages and
// answered with Escape, so no dialog blocks a test.
struct TableEdit : ::testing::Test {
    std::unique_ptr<TQZRemux> remux;
    std::unique_ptr<TQZPropFrame> page;
    TTableEditFrame* frame = nullptr;
    TPIDRemapper* r = nullptr;
    std::vector<std::string> messages;

    void SetUp() override
    {
        // The hook is set before the page is built, so messages raised while the page is being
        // constructed are caught too.
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return TMsgDlgAnswer::Escape();
        });
        remux = std::make_unique<TQZRemux>();
        // The device's own cable entries are matched by this address, as the test that changes the
        // host shows.
        remux->Transport->SetHost("127.0.0.21");
        page = std::make_unique<TQZPropFrame>(remux.get(), "QZ-2", false);
        frame = page->TableEdit();
        ASSERT_NE(frame, nullptr);
        r = remux->Remapper.get();
        // Automatic remapping is off, so the remapped-column cells of the tree can be edited.
        r->SetAutoRemap(false);
    }
    void TearDown() override
    {
        // The page holds a pointer to the remux and so is destroyed first. The hook captures this
        // fixture and is cleared last, once nothing is left that could raise a message.
        page.reset();
        remux.reset();
        SetMessageDialogHook(nullptr);
    }
    // A service of slot 0 channel 1: PMT, one video stream (its PCR) and optionally an ECM.
    void AddService(uint16_t sid, uint16_t pmt, uint16_t video, const char* name, uint16_t ecm = 0)
    {
        AddRemapService(*r, sid, pmt, video, name, ecm);
    }
    void Route(uint16_t sid, uint16_t pid, uint8_t kind = PIDKind::Stream)
    {
        r->RoutePID("DVB-S", 0, 1, sid, pid, kind);
    }
    void Unroute(uint16_t sid, uint16_t pid, uint8_t kind = PIDKind::Stream)
    {
        r->UnroutePID("DVB-S", 0, 1, sid, pid, kind);
    }
    // Lists the services of the device's automatic entry 1 as "name/decimal ID", or nothing when
    // there is no such entry.
    std::vector<std::string> OwnServices() const
    {
        std::vector<std::string> out;
        if (const TCableDescrData* own = frame->FindOwnDescriptor(1))
            for (const auto& s : own->Services)
                out.push_back(s->Name + "/" + std::to_string(s->ServiceId));
        return out;
    }
    // A failed save is reported as a test failure, but whatever was written is still returned.
    std::string Block() const
    {
        TMemoryStream s;
        EXPECT_TRUE(frame->SaveToStream(&s));
        return s.Data();
    }
    QModelIndex ServiceRow(uint16_t sid) const
    {
        TRemapTreeModel* m = page->TreeModel();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->EntryOf(m->index(i, 0))->ServiceID == sid) return m->index(i, 0);
        return {};
    }
    QModelIndex ChildRow(uint16_t sid, uint8_t kind, int column) const
    {
        TRemapTreeModel* m = page->TreeModel();
        const QModelIndex s = ServiceRow(sid);
        for (int i = 0; i < m->rowCount(s); ++i)
            if (m->EntryOf(m->index(i, 0, s))->Kind == kind) return m->index(i, column, s);
        return {};
    }
};

// While there is no automatic entry 1, the routing hooks list nothing.
TEST_F(TableEdit, HooksDoNothingWithoutAutomaticEntryOne)
{
    AddService(0x10, 0x100, 0x101, "Eins");
    AddService(0x11, 0x110, 0x111, "Zwei");
    Route(0x10, 0x101);
    EXPECT_TRUE(frame->CableDescriptors.empty());
    // Channel 2 of the device and a foreign entry with index 1 are no automatic entry 1.
    frame->SetCableDeliveryData(2, 3, 346.0, 6.9);
    auto foreign = std::make_unique<TCableDescrData>();
    foreign->DeviceHost = "10.1.1.1";
    foreign->OwnerIndex = 1;
    frame->CableDescriptors.push_back(std::move(foreign));
    Route(0x11, 0x111);
    // Neither the channel-2 entry nor the foreign entry from another host is counted, so there is
    // no own entry 1 and no list gains a service.
    EXPECT_EQ(frame->FindOwnDescriptor(1), nullptr);
    for (const auto& e : frame->CableDescriptors) EXPECT_TRUE(e->Services.empty());
    // Both PIDs are unrouted before entry 1 exists, so the next routing arrives as a new event.
    Unroute(0x11, 0x111);
    Unroute(0x10, 0x101);

    frame->SetCableDeliveryData(1, 5, 354.0, 6.9);
    Route(0x11, 0x111);
    // Service ID 0x11 is 17.
    EXPECT_EQ(OwnServices(), std::vector<std::string>{"Zwei/17"});
    const TServiceData& s = *frame->FindOwnDescriptor(1)->Services[0];
    // The record keeps the received name and ID beside the editable ones; the update test shows
    // that clearing an edit brings these back.
    EXPECT_EQ(s.AutoAdded, 1);
    EXPECT_EQ(s.DeviceHost, "127.0.0.21");
    EXPECT_EQ(s.ReceivedName, "Zwei");
    EXPECT_EQ(s.ReceivedServiceId, 0x11);
    EXPECT_EQ(s.ServiceType, 1);
    EXPECT_EQ(s.ChListId, -1);
}

TEST_F(TableEdit, TheECMOfAOneStreamServiceDoesNotListItTwiceAndUntickingRemovesIt)
{
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    AddService(0x10, 0x100, 0x101, "Eins", 0x1F0);
    Route(0x10, 0x101);
    Route(0x10, 0x1F0, PIDKind::ECM);
    EXPECT_EQ(OwnServices(), std::vector<std::string>{"Eins/16"});
    // A direct second add for a listed service adds nothing either.
    frame->AddServiceEntry(page->TreeModel()->EntryOf(ServiceRow(0x10)));
    EXPECT_EQ(OwnServices().size(), 1u);
    Unroute(0x10, 0x1F0, PIDKind::ECM);
    Unroute(0x10, 0x101);
    // The service leaves the list only when its last routed PID is unrouted.
    EXPECT_TRUE(OwnServices().empty());

    // The NIT built afterwards lists no service of the device's entry.
    frame->cbAddSLDs->setChecked(true);
    frame->MakeTables();
    ASSERT_GT(frame->Tables().NIT.GetTableCount(), 0);
    TMemoryStream nit;
    ASSERT_TRUE(frame->Tables().NIT.SaveToStream(&nit));
    EXPECT_EQ(nit.Data().find(std::string("\x00\x10\x01", 3)), std::string::npos); // no service 0x0010 entry
}

TEST_F(TableEdit, AChannelThatReloadsItsTablesTakesAllItsServicesOffTheList)
{
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    AddService(0x10, 0x100, 0x101, "Eins");
    AddService(0x11, 0x110, 0x111, "Zwei");
    AddService(0x12, 0x120, 0x121, "Drei");
    for (const auto& [sid, video] : {std::pair<uint16_t, uint16_t>{0x10, 0x101}, {0x11, 0x111}, {0x12, 0x121}})
        Route(sid, video);
    EXPECT_EQ(OwnServices().size(), 3u);
    // One call for the channel takes all three services off together.
    r->RemoveModuleEntries("DVB-S", 0, 1);
    EXPECT_TRUE(OwnServices().empty());
}

// The steps act on one listed record in order. Editing the name keeps ID 16; "0x0200" gives 512;
// clearing the name brings back "Eins" and keeps 512; clearing the ID brings back 16.
TEST_F(TableEdit, UpdatesFollowNameAndIDEditsAndClearedOnesRestoreTheInputValues)
{
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    AddService(0x10, 0x100, 0x101, "Eins");
    Route(0x10, 0x101);
    TRemapTreeModel* m = page->TreeModel();
    // Both edits go to the remapped column: the name on the service row, the ID on its ServiceId
    // child.
    const QModelIndex name = ServiceRow(0x10).siblingAtColumn(TRemapTreeModel::colRemapped);
    const QModelIndex sid = ChildRow(0x10, PIDKind::ServiceId, TRemapTreeModel::colRemapped);
    ASSERT_TRUE(sid.isValid());
    const struct {
        QModelIndex Cell;
        const char* Text;
        const char* Listed;
    } steps[] = {
        {name, "Neu;Anbieter", "Neu/16"},
        {sid, "0x0200", "Neu/512"},
        {name, "", "Eins/512"},
        {sid, "", "Eins/16"},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(m->NewText(s.Cell, s.Text)) << s.Text;
        EXPECT_EQ(OwnServices(), std::vector<std::string>{s.Listed}) << s.Text;
    }
    // After the name is cleared, the wide copy of the name holds the received name again.
    EXPECT_EQ(frame->FindOwnDescriptor(1)->Services[0]->NameW, u"Eins");
}

TEST_F(TableEdit, VersionOptionAndTheVersionTheBuildersUse)
{
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    // Each call rebuilds the tables, so every check sees the version numbers as they were set just
    // before. -1 means there is no NIT section.
    const auto nitVersion = [this] {
        frame->MakeTables();
        const TBasicTable* t = frame->Tables().NIT.GetTable(0);
        return t && t->GetSection(0) ? int(t->GetSection(0)->version_number) : -1;
    };
    EXPECT_TRUE(frame->cbSameVersionNo->isChecked());
    // With the common number on, the NIT takes the common value; the default is 1.
    EXPECT_EQ(frame->neVerNr->AsInteger(), 1);
    EXPECT_EQ(nitVersion(), 1);
    frame->neVerNr->SetAsInteger(9);
    EXPECT_EQ(nitVersion(), 9);

    // Unchecking: the common number becomes 0, the per-table numbers stay and count.
    frame->cbSameVersionNo->setChecked(false);
    // The click handler is called directly after setChecked; the next test covers real input.
    frame->cbSameVersionNoClick();
    EXPECT_EQ(frame->neVerNr->AsInteger(), 0);
    EXPECT_FALSE(frame->neVerNr->isEnabled());
    EXPECT_TRUE(frame->neNITVerNr->isEnabled());
    frame->neNITVerNr->SetAsInteger(4);
    // The PAT number is set as well, to show that it has no effect on the NIT's version.
    frame->nePATVerNr->SetAsInteger(31);
    EXPECT_EQ(nitVersion(), 4);
    // Checking and unchecking again: the values 4 and 31 do not come back.
    frame->cbSameVersionNo->setChecked(true);
    frame->cbSameVersionNoClick();
    frame->cbSameVersionNo->setChecked(false);
    frame->cbSameVersionNoClick();
    // Checking set every per-table number to 0.
    for (TNumEdit* e : {frame->neNITVerNr, frame->neSDTVerNr, frame->nePATVerNr, frame->nePMTVerNr, frame->neCATVerNr})
        EXPECT_EQ(e->AsInteger(), 0) << e->objectName().toStdString();
    EXPECT_EQ(nitVersion(), 0);
}

// The version option and the sort choice act on the change however it is made.
TEST_F(TableEdit, VersionOptionAndSortChoiceFollowMouseKeyboardAndAccessibility)
{
    // Pick returns an empty string on success. Each way of input toggles the box twice, so it is
    // checked again when the next way starts.
    for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::Accessibility}) {
        SCOPED_TRACE(qztest::PickName(how));
        ASSERT_TRUE(frame->cbSameVersionNo->isChecked());
        ASSERT_EQ(qztest::Pick(frame->cbSameVersionNo, how), "");
        EXPECT_FALSE(frame->neVerNr->isEnabled());
        EXPECT_TRUE(frame->neNITVerNr->isEnabled());
        ASSERT_EQ(qztest::Pick(frame->cbSameVersionNo, how), "");
        EXPECT_TRUE(frame->neVerNr->isEnabled());
        EXPECT_FALSE(frame->neNITVerNr->isEnabled());

        // Column 4 of the service view is shown only while NorDig V2 is chosen.
        ASSERT_TRUE(frame->vtServices->isColumnHidden(4));
        ASSERT_EQ(qztest::Pick(frame->rbUseNorDigV2, how), "");
        EXPECT_FALSE(frame->vtServices->isColumnHidden(4));
        ASSERT_EQ(qztest::Pick(frame->rbUseNorDigV1, how), "");
        EXPECT_TRUE(frame->vtServices->isColumnHidden(4));
    }
}

TEST_F(TableEdit, CableDeliveryDataCreatesUpdatesAndANewAddressLeavesAManualEntry)
{
    // The IDs are set before the first report, so the new entry takes them.
    frame->bheTSID->SetAsInteger(0x0401);
    frame->bheNetID->SetAsInteger(0x0085);
    frame->SetCableDeliveryData(1, 3, 346.0, 6.9);
    ASSERT_EQ(frame->CableDescriptors.size(), 1u);
    TCableDescrData* e = frame->CableDescriptors[0].get();
    EXPECT_EQ(e->DeviceHost, "127.0.0.21");
    EXPECT_EQ(e->OwnerIndex, 1);
    EXPECT_EQ(e->TransportStreamId, 0x0401);
    EXPECT_EQ(e->NetworkId, 0x0085);
    // The outer and inner FEC are fixed values, and the modulation is the second argument.
    EXPECT_EQ(e->FECOuter, 2);
    EXPECT_EQ(e->FECInner, 3);
    EXPECT_EQ(e->Modulation, 3);
    EXPECT_DOUBLE_EQ(e->Frequency.ToDouble(), 346.0);

    // A second report for the same index updates the existing entry and adds none.
    frame->SetCableDeliveryData(1, 5, 354.0, 6.875);
    ASSERT_EQ(frame->CableDescriptors.size(), 1u);
    EXPECT_EQ(e->Modulation, 5);
    EXPECT_DOUBLE_EQ(e->SymbolRate.ToDouble(), 6.875);

    // Another device address: the earlier entry is a manual one now, the next report adds a new one.
    remux->Transport->SetHost("127.0.0.22");
    EXPECT_EQ(frame->FindOwnDescriptor(1), nullptr);
    EXPECT_EQ(frame->FindDescriptor("127.0.0.21", 1), e);
    frame->SetCableDeliveryData(1, 4, 362.0, 6.9);
    ASSERT_EQ(frame->CableDescriptors.size(), 2u);
    EXPECT_EQ(frame->FindOwnDescriptor(1), frame->CableDescriptors[1].get());
    EXPECT_EQ(frame->CableGridRows().size(), 2u);
    EXPECT_EQ(frame->vtCableDescr->model()->rowCount(), 2);
    EXPECT_EQ(frame->vtCableDescr->currentIndex().row(), 0);
    EXPECT_EQ(frame->ShownDescriptor(), e);
}

// A frame with settings away from the defaults, two cable entries with a routed service, a channel
// list and built tables.
void Populate(TableEdit& t)
{
    // The settings are set away from their defaults, so the round trip shows that each one is
    // saved and loaded.
    TTableEditFrame* f = t.frame;
    f->edtNetworkName->setText("Netz Süd");
    f->bheNetID->SetAsInteger(0x0085);
    f->bheTSID->SetAsInteger(0x0401);
    f->cbAddSLDs->setChecked(true);
    f->cbAddNitLink->setChecked(false);
    // Both cable entries exist before the service is routed, so the routing lists the service in
    // entry 1.
    f->SetCableDeliveryData(1, 5, 346.0, 6.9);
    f->SetCableDeliveryData(2, 3, 354.0, 6.875);
    t.AddService(0x10, 0x100, 0x101, "Eins");
    t.Route(0x10, 0x101);
    auto l = std::make_unique<TChListData>();
    l->ListId = 4;
    l->Name = "Liste";
    f->ChannelLists.push_back(std::move(l));
    f->rbUseNorDigV2->setChecked(true);
    // The handler is called directly, as with the version option.
    f->rbUseNorDigClick();
    // The tables are built so that the block also carries them.
    f->MakeTables();
}

TEST_F(TableEdit, BlockRoundTripsIntoAnotherPageByteForByte)
{
    Populate(*this);
    const std::string bytes = Block();
    // The second page uses the same remux, so only the block carries the settings across.
    TQZPropFrame other(remux.get(), "QZ-2", false);
    TTableEditFrame* g = other.TableEdit();
    TMemoryStream in(bytes);
    ASSERT_TRUE(g->LoadFromStream(&in));
    // The load reads exactly the saved bytes, no fewer and no more.
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(g->edtNetworkName->text(), "Netz Süd");
    EXPECT_EQ(g->bheTSID->AsInteger(), 0x0401);
    EXPECT_FALSE(g->cbAddNitLink->isChecked());
    EXPECT_TRUE(g->rbUseNorDigV2->isChecked());
    EXPECT_FALSE(g->vtServices->isColumnHidden(4));
    ASSERT_EQ(g->CableDescriptors.size(), 2u);
    EXPECT_EQ(g->CableDescriptors[0]->Services.size(), 1u);
    EXPECT_EQ(g->CableGridRows().size(), 2u);
    EXPECT_EQ(g->ShownDescriptor(), g->CableGridRows()[0]);
    EXPECT_EQ(g->ChannelLists.size(), 1u);
    EXPECT_EQ(g->Tables().NIT.GetTableCount(), frame->Tables().NIT.GetTableCount());
    EXPECT_GT(g->TableView(0)->Model()->rowCount(), 0); // the loaded NIT is shown
    TMemoryStream again;
    ASSERT_TRUE(g->SaveToStream(&again));
    // Saving the loaded frame gives the same bytes again.
    EXPECT_EQ(again.Data(), bytes);
}

TEST_F(TableEdit, EmptyBlockLeavesBothGridsEmpty)
{
    // The block is taken before Populate, so it is the block of an untouched frame. Loading it
    // must undo everything Populate set, including the network name, which goes back to its
    // default.
    const std::string empty = Block();
    Populate(*this);
    TMemoryStream in(empty);
    ASSERT_TRUE(frame->LoadFromStream(&in));
    EXPECT_TRUE(frame->CableDescriptors.empty());
    EXPECT_TRUE(frame->ChannelLists.empty());
    EXPECT_EQ(frame->vtCableDescr->model()->rowCount(), 0);
    EXPECT_EQ(frame->vtServices->model()->rowCount(), 0);
    EXPECT_EQ(frame->ShownDescriptor(), nullptr);
    EXPECT_EQ(frame->edtNetworkName->text(), "NAVO Network");
    EXPECT_EQ(Block(), empty);
}

TEST_F(TableEdit, DamagedBlocksAreRefusedAndChangeNothing)
{
    Populate(*this);
    const std::string before = Block();
    std::string other;
    {
        // The other page lives in its own scope and is gone before the loads start.
        TQZPropFrame page2(remux.get(), "QZ-2", false);
        page2.TableEdit()->SetCableDeliveryData(1, 1, 114.0, 6.9);
        TMemoryStream s;
        ASSERT_TRUE(page2.TableEdit()->SaveToStream(&s));
        other = s.Data();
    }
    std::string badVersion = other;
    // 40 lies outside 0–31, the range of a five-bit PSI version number.
    badVersion[4 + 12 + 9] = 40; // the common version
    std::vector<std::string> damaged{badVersion};
    // Cut-off copies of 0, 7, 14 and so on bytes; the whole block is never among them, because n
    // stays below its size.
    for (size_t n = 0; n < other.size(); n += 7) damaged.push_back(other.substr(0, n));
    for (const std::string& d : damaged) {
        TMemoryStream in(d);
        ASSERT_FALSE(frame->LoadFromStream(&in)) << d.size();
    }
    // A null stream is refused as well.
    EXPECT_FALSE(frame->LoadFromStream(nullptr));
    // None of the refused loads changed the frame's block or its grid.
    EXPECT_EQ(Block(), before);
    EXPECT_EQ(frame->CableGridRows().size(), 2u);
}

// The network name as the operator types it on "PSI Tabellen": the NIT and the frame's block carry its
// Windows-1252 bytes, the section length counts them; a character that code page lacks is refused
// with a message when the name is entered, and a build never takes such a name.
TEST_F(TableEdit, TheNetworkNameGoesOutInTheEightBitCodePageAndOtherCharactersAreRefused)
{
    // Clearing, typing and pressing Return takes the name through the same path as an operator's
    // input.
    const auto enter = [this](const QString& text) {
        frame->edtNetworkName->clear();
        qztest::TypeText(frame->edtNetworkName, text);
        QTest::keyClick(frame->edtNetworkName, Qt::Key_Return);
    };
    // Reads the network name from the first descriptor of the first NIT section. "(no NIT)" means
    // there is no section or no descriptor, and sectionLength is then left as it was.
    const auto nitName = [this](uint16_t* sectionLength = nullptr) {
        const TNISection* s = frame->Tables().NIT.Table(0)->Section(0);
        if (!s || s->Descriptors.empty()) return std::string("(no NIT)");
        if (sectionLength) *sectionLength = s->section_length;
        return dynamic_cast<const TNetworkNameDescriptor&>(*s->Descriptors[0]).NetworkName;
    };
    const std::string refused =
        "Zeichen außerhalb des Zeichensatzes Windows-1252 können nicht übernommen werden: Łź";
    // "\xFC" and "d" are separate literals so the d is not read as a further hex digit. The block
    // starts with four bytes holding 9, least significant byte first, followed by the nine
    // Windows-1252 bytes of the name.
    const std::string stored = std::string("\x09\0\0\0", 4) + "Kabel S\xFC" "d";

    // Nothing is routed: the NIT is built, the families of the services are not.
    enter("Kabel Süd");
    EXPECT_TRUE(messages.empty());
    frame->MakeTables();
    uint16_t length = 0;
    EXPECT_EQ(nitName(&length), "Kabel S\xFC" "d");
    EXPECT_EQ(length, 24); // 9 name bytes, no cable entry
    EXPECT_EQ(Block().substr(0, stored.size()), stored);

    enter("Łódź");
    EXPECT_EQ(messages, std::vector<std::string>{refused});
    // After a refused entry the edit shows the last accepted name again.
    EXPECT_EQ(frame->edtNetworkName->text(), "Kabel Süd");
    messages.clear();
    // The NIT is cleared before the rebuild, so the check reads what this build produced.
    frame->Tables().NIT.Clear();
    frame->MakeTables();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(nitName(), "Kabel S\xFC" "d");

    // A name put into the edit without entering it: the block keeps the accepted name, a build refuses.
    frame->edtNetworkName->setText("Łódź");
    EXPECT_EQ(Block().substr(0, stored.size()), stored);
    frame->Tables().NIT.Clear();
    EXPECT_FALSE(frame->MakeTables());
    EXPECT_EQ(messages, std::vector<std::string>{refused});
    // The refused build leaves the cleared NIT without a section.
    EXPECT_EQ(frame->Tables().NIT.GetTable(0)->GetSectionCount(), 0);
    EXPECT_EQ(frame->edtNetworkName->text(), "Kabel Süd");
}

TEST_F(TableEdit, MakeTablesBuildsAndShowsTheFamiliesOfTheRoutedServices)
{
    frame->bheTSID->SetAsInteger(0x0401);
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    AddService(0x10, 0x100, 0x101, "Eins");
    Route(0x10, 0x101);
    // No input page analysed the service: no PAT section and no PMT, the NIT is built and shown.
    EXPECT_TRUE(frame->MakeTables());
    EXPECT_EQ(frame->Tables().PAT.Table(0)->GetSectionCount(), 0);
    EXPECT_EQ(frame->Tables().PMT.GetTableCount(), 0);
    EXPECT_EQ(frame->Tables().NIT.Table(0)->GetSectionCount(), 1);
    EXPECT_GT(frame->TableView(0)->Model()->rowCount(), 0);

    // A PID conflict: the page's check reports it and no builder runs.
    frame->Tables().NIT.Clear();
    // When the check reports a conflict, MakeTables returns false before any builder runs, so the
    // cleared NIT stays empty.
    frame->OnCheckPIDs = [] { return 1; };
    EXPECT_FALSE(frame->MakeTables());
    EXPECT_EQ(frame->Tables().NIT.GetTable(0)->GetSectionCount(), 0);
}

} // namespace

// ---- Through the input pages of a connected device

namespace {

using inputfx::PageFixture;

TEST_F(PageFixture, TableEditBuildsAndShowsTheFiveFamiliesOfTheTickedServices)
{
    // The base-unit page sits on the fixture's device model, so its input pages feed the routing.
    TQZPropFrame qz(model.get(), "QZ-2", false);
    TTableEditFrame* f = qz.TableEdit();
    f->bheTSID->SetAsInteger(0x0401);
    f->bheNetID->SetAsInteger(0x0085);
    f->SetCableDeliveryData(1, 5, 346.0, 6.9);
    TInputModPropFrame* p = Page(0);
    ASSERT_TRUE(p);
    // A sample is taken first, so the input page can offer services to tick.
    p->ssTSSize->setValue(1);
    p->btnGetSampleClick();
    ASSERT_EQ(p->TSStatus, 1);
    // Ticking services 0 and 1 routes them, and the hooks list them in entry 1 in that order.
    ASSERT_TRUE(Tick(p, 0, true));
    ASSERT_TRUE(Tick(p, 1, true));
    const TCableDescrData* own = f->FindOwnDescriptor(1);
    ASSERT_NE(own, nullptr);
    std::vector<std::string> listed;
    for (const auto& s : own->Services) listed.push_back(s->Name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Eins", "Zwei"}));

    messages.clear();
    // The button runs the build with no message raised; the direct call then confirms that the
    // build succeeds.
    f->btnMakeTables->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(f->MakeTables());
    TOutputTables& t = f->Tables();
    const auto* pat = t.PAT.Table(0)->Section(0);
    ASSERT_NE(pat, nullptr);
    std::vector<int> programs;
    for (const auto& e : pat->Entries) programs.push_back(e->program_number);
    // Program number 0 is the PAT's network entry, followed by the two ticked services.
    EXPECT_EQ(programs, (std::vector<int>{0, 1, 2}));
    // One PMT per ticked service.
    EXPECT_EQ(t.PMT.GetTableCount(), 2);
    const auto* sdt = t.SDT.Table(0)->Section(0);
    ASSERT_NE(sdt, nullptr);
    EXPECT_EQ(sdt->Entries.size(), 2u);
    EXPECT_EQ(t.NIT.Table(0)->GetSectionCount(), 1);
    EXPECT_EQ(t.CAT.Table(0)->GetSectionCount(), 1);
    // The check covers all five families, each with a table view that has rows.
    for (int family = 0; family < 5; ++family)
        EXPECT_GT(f->TableView(family)->Model()->rowCount(), 0) << family;
}

} // namespace

namespace {

TEST_F(TableEdit, APIDConflictStopsEveryBuilderWithThePagesMessage)
{
    frame->SetCableDeliveryData(1, 5, 346.0, 6.9);
    AddService(0x10, 0x100, 0x101, "Eins");
    Route(0x10, 0x101);
    ASSERT_TRUE(frame->MakeTables());
    // Block of the tables built before the conflict.
    const std::string built = Block();
    // The same video PID passed from another module channel.
    TPIDData d("DVB-S", 1, 1);
    d.Kind = PIDKind::Stream;
    d.ServiceID = 0x20;
    d.PMTPID = 0x200;
    // With automatic remapping off, the video PID of service 0x20 on slot 1 equals that of service
    // 0x10, so the page's check finds a conflict.
    d.PCRPID = d.ESPID = 0x101;
    d.StreamType = 2;
    d.ServiceName = "Fremd";
    r->AddServiceEntry(d);
    r->RoutePID("DVB-S", 1, 1, 0x20, 0x101, PIDKind::Stream);
    ASSERT_GT(page->CheckPIDs(), 0);
    messages.clear();
    EXPECT_FALSE(frame->MakeTables());
    ASSERT_FALSE(messages.empty());
    // Every message raised is the page's PID-error text.
    for (const std::string& m : messages) EXPECT_EQ(m, "Fehler in den PIDs! Programmierung der Filter nicht möglich!");
    // The second service joined the list, the families stayed as they were built.
    TMemoryStream s;
    ASSERT_TRUE(frame->SaveToStream(&s));
    // Everything from the first match of this marker on equals the block built before the
    // conflict, so the built tables did not change.
    EXPECT_NE(s.Data().find(std::string("\x47\x40\x10", 3)), std::string::npos);
    EXPECT_EQ(s.Data().substr(s.Data().find(std::string("\x47\x40\x10", 3))),
              built.substr(built.find(std::string("\x47\x40\x10", 3))));
}

} // namespace
