// The NIT editor tab of the output-table generator, driven through its grids' cell editors: what each
// cell takes and refuses, the rights of automatic entries and hook-added services, the buttons, the
// service pictures, sorting, the NorDig channel lists and the NIT descriptor file; and the entries as
// the built NIT carries them (decoded, and read by tshark with CRC checking when it is installed).
#include "BinHexEdit.h"
#include "ChListFrm.h"
#include "ControlPictures.h"
#include "DVB_DescNetwork.h"
#include "DVB_DescPrivate.h"
#include "DVB_NIT.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "DvbTestHelpers.h"
#include "Layer_UDPIPBase.h"
#include "NAVO_CoreLib.h"
#include "NITDescrFile.h"
#include "QZ_PropFrame.h"
#include "RemapServiceFixture.h"
#include "RemapperClass.h"
#include "Remux.h"
#include "Stream.h"
#include "TableEditFrame.h"
#include "TestSupport.h"
#include "VTEditors.h"
#include "lcComp.h"
#include "lcDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A recorded message dialog: its text, its kind and the names of its buttons in order.
struct TMessage {
    std::string Text;
    TMsgDlgType Kind;
    std::vector<std::string> Buttons;
};

// Returns the bytes read by ReadWholeFile.
std::string ReadFile(const std::string& path)
{
    std::string s;
    ReadWholeFile(path, s);
    return s;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Truncating binary write, so tests can plant exact byte sequences, NUL bytes included.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

struct NITEditor : ::testing::Test {
    std::unique_ptr<TQZRemux> remux;
    std::unique_ptr<TQZPropFrame> page;
    TTableEditFrame* frame = nullptr;
    std::vector<TMessage> messages;
    std::string dir;

    void SetUp() override
    {
        // Each dialog is recorded and answered with Escape, so no test waits for a user and tests
        // can compare texts, kinds and buttons.
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            TMessage m{info.Message, info.Kind, {}};
            for (const auto& b : info.Buttons) m.Buttons.push_back(b.Name);
            messages.push_back(m);
            return TMsgDlgAnswer::Escape();
        });
        dir = qztest::MakeTempDir();
        remux = std::make_unique<TQZRemux>();
        // New entries and services take this host as DeviceHost, as the button test shows.
        remux->Transport->SetHost("127.0.0.21");
        // With auto remap off, the tests that need hook-added services call RoutePID themselves.
        remux->Remapper->SetAutoRemap(false);
        page = std::make_unique<TQZPropFrame>(remux.get(), "QZ-2", false);
        frame = page->TableEdit();
        ASSERT_NE(frame, nullptr);
        // The page lives in a window of its own that shows it.
        page->window()->resize(900, 700);
        page->window()->show();
        page->show();
        page->BFPageControl->setCurrentIndex(TQZPropFrame::tabTables);
        frame->PageControl->setCurrentIndex(TTableEditFrame::tsNITEdit);
        QCoreApplication::processEvents(); // the layouts give the grids and their headers their sizes
    }
    void TearDown() override
    {
        // The page is destroyed before the remux it was built on. The hooks are reset so later
        // tests never call callbacks that capture this fixture.
        page.reset();
        remux.reset();
        SetMessageDialogHook(nullptr);
        SetFileDialogHook(nullptr);
        SetChannelListDialog(nullptr);
        std::filesystem::remove_all(dir);
    }

    // ---- The grids
    static TVTEditDelegate* Delegate(QTreeView* v) { return dynamic_cast<TVTEditDelegate*>(v->itemDelegate()); }
    // Opens the cell's editor: nullptr when the cell is not edited.
    static QWidget* OpenEditor(QTreeView* v, int row, int column)
    {
        // Makes the cell current and asks the view to edit it. Processing events lets the delegate
        // create its edit link. A null link means the cell refused the editor.
        const QModelIndex idx = v->model()->index(row, column);
        v->setCurrentIndex(idx);
        v->edit(idx);
        QCoreApplication::processEvents();
        TCustomEditLink* link = Delegate(v)->CurrentLink();
        return link ? link->EditControl() : nullptr;
    }
    // Types the text (edits) or picks the item of that text (lists) and presses Enter. False when the
    // cell opened no editor or the list has no such item.
    static bool EditCell(QTreeView* v, int row, int column, const QString& text)
    {
        // A combo box gets the item with exactly that text, then Return. A line edit has all its
        // text selected so typing replaces it, then Return commits. An unknown combo item cancels
        // the edit so no editor stays open.
        QWidget* e = OpenEditor(v, row, column);
        if (!e) return false;
        if (auto* c = qobject_cast<QComboBox*>(e)) {
            const int item = c->findText(text);
            if (item < 0) {
                Delegate(v)->CurrentLink()->CancelEdit();
                return false;
            }
            c->setCurrentIndex(item);
            QTest::keyClick(c, Qt::Key_Return);
        } else {
            auto* l = qobject_cast<QLineEdit*>(e);
            if (!l) return false;
            l->selectAll();
            QTest::keyClicks(l, text);
            QTest::keyClick(l, Qt::Key_Return);
        }
        // Lets the commit and any message dialog run before the caller reads the cell.
        QCoreApplication::processEvents();
        return true;
    }
    // Display text of the cell from the view's model.
    static QString Cell(QTreeView* v, int row, int column) { return v->model()->index(row, column).data().toString(); }
    QString CableCell(int row, int column) const { return Cell(frame->vtCableDescr, row, column); }
    QString ServiceCell(int row, int column) const { return Cell(frame->vtServices, row, column); }
    void FocusCable(int row) const
    {
        // Focusing a cable row makes the service grid show that entry's services.
        frame->vtCableDescr->setCurrentIndex(frame->vtCableDescr->model()->index(row, 0));
    }
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> out;
        for (const auto& m : messages) out.push_back(m.Text);
        messages.clear();
        return out;
    }

    // ---- Data
    // A manual entry (the button) with the given services (name, id, type, visible, channel, list),
    // focused so the service grid shows it.
    struct TSvc {
        // The fields follow the order of the braced initializers in the tests: name, id, type,
        // visible, channel, list. A list of -1 means no channel list.
        const char* Name;
        uint16_t Id;
        uint8_t Type;
        uint8_t Visible;
        int32_t Channel;
        int32_t List;
    };
    // Adds the entry through the add-button handler and takes the entry appended last. It sets the
    // TS id and appends the services with the name in UTF-8 and UTF-16. Then it focuses the last
    // grid row, which the tests take to be the new entry.
    TCableDescrData* ManualEntry(const std::vector<TSvc>& services = {}, uint16_t tsId = 1)
    {
        frame->sbAddCDDEntryClick();
        TCableDescrData* e = frame->CableDescriptors.back().get();
        e->TransportStreamId = tsId;
        for (const TSvc& s : services) {
            auto d = std::make_unique<TServiceData>("DVB-C", 1, 1);
            d->Name = s.Name;
            d->NameW = QString::fromUtf8(s.Name).toStdU16String();
            d->ServiceId = s.Id;
            d->ServiceType = s.Type;
            d->Visible = s.Visible;
            d->LogicalChannel = s.Channel;
            d->ChListId = s.List;
            e->Services.push_back(std::move(d));
        }
        FocusCable(static_cast<int>(frame->CableGridRows().size()) - 1);
        return e;
    }
    void AddList(int32_t id, const char* name, int32_t country = 0x444555)
    {
        auto l = std::make_unique<TChListData>();
        l->ListId = id;
        l->Name = name;
        l->CountryCode = country;
        frame->ChannelLists.push_back(std::move(l));
    }
    std::vector<std::string> ShownNames() const
    {
        std::vector<std::string> out;
        // Names in the service grid's row order, which follows sorting, unlike the entry's own
        // Services list.
        for (const TServiceData* s : frame->ServiceGridRows()) out.push_back(s->Name);
        return out;
    }
    std::string Block() const
    {
        // Uses EXPECT rather than ASSERT because this helper returns a value.
        TMemoryStream s;
        EXPECT_TRUE(frame->SaveToStream(&s));
        return s.Data();
    }
    std::string Export(const std::string& name)
    {
        // Exports into the test's temporary folder and returns the path.
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(frame->ExportNITDescriptors(path));
        return path;
    }
};

// ---------------------------------------------------------------------------------------------------
// Cells

TEST_F(NITEditor, CableCellsTakeTheirRangesAndRefusedTextsKeepTheValue)
{
    // TS id 0, so the first cell starts as 0x0000.
    ManualEntry({}, 0);
    const QString pid = "Eingegebene PID ist ungültig!";
    const QString freq = "Die Frequenz ist ungültig (0..9999,9999 MHz)!";
    const QString rate = "Die Symbolrate ist ungültig (0..999,9999 MSymbol/s)!";
    EXPECT_EQ(CableCell(0, 0), "0x0000");
    // The cases edit row 0 in sequence, so Shown is the cell after this case and all earlier ones;
    // for example, "0" is refused and leaves 0x0010 from the case before. Both IDs take hex with
    // 0x or $, or decimal, and refuse 0 and anything above 0xFFFF. A frequency above 9999,9999 is
    // refused, 9999,99995 included.
    const struct {
        int Column;
        QString Text, Shown, Message;
    } cases[] = {
        {0, "0x10", "0x0010", ""},
        {0, "0", "0x0010", pid},
        {0, "0x0000", "0x0010", pid},
        {1, "0", "0x0000", pid},
        {1, "$0", "0x0000", pid},
        {1, "$10", "0x0010", ""},
        {0, "0xffff", "0xFFFF", ""},
        {0, "65536", "0xFFFF", pid},
        {0, "16", "0x0010", ""},
        {0, "abc", "0x0010", pid},
        {2, "346,0", "346,000", ""},
        {2, "10000", "346,000", freq},
        {2, "9999,99995", "346,000", freq},
        {2, "-1", "346,000", freq},
        {2, "abc", "346,000", freq},
        {2, "9999,9999", "10000,000", ""}, // shown with three decimals, kept with four
        {5, "6,875", "6,875", ""},
        {5, "1000", "6,875", rate},
        {5, "x", "6,875", rate},
        {3, "RS(204/188)", "RS(204/188)", ""},
        {4, "64 QAM", "64 QAM", ""},
        {6, "5/6 Conv. Code Rate", "5/6 Conv. Code Rate", ""},
    };
    // The columns are 0 TS id, 1 network id, 2 frequency, 3 outer FEC, 4 modulation, 5 symbol rate
    // and 6 inner FEC, as the stored fields checked below show.
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("column %1 \"%2\"").arg(c.Column).arg(c.Text).toStdString());
        ASSERT_TRUE(EditCell(frame->vtCableDescr, 0, c.Column, c.Text));
        EXPECT_EQ(CableCell(0, c.Column), c.Shown);
        const std::vector<std::string> want =
            c.Message.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message.toStdString()};
        EXPECT_EQ(TakeMessages(), want);
    }
    // The entry holds the last accepted values: 0x10 from "16", and the frequency with all four
    // decimals although the cell shows three.
    const TCableDescrData& e = *frame->CableDescriptors[0];
    EXPECT_EQ(e.TransportStreamId, 0x10);
    EXPECT_EQ(e.NetworkId, 0x10);
    EXPECT_DOUBLE_EQ(e.Frequency.ToDouble(), 9999.9999);
    EXPECT_DOUBLE_EQ(e.SymbolRate.ToDouble(), 6.875);
    // Stored values for the chosen items: "RS(204/188)" is FECOuter 2, "64 QAM" is Modulation 3
    // and "5/6 Conv. Code Rate" is FECInner 4.
    EXPECT_EQ(e.FECOuter, 2);
    EXPECT_EQ(e.Modulation, 3);
    EXPECT_EQ(e.FECInner, 4);
    // The list cells are lists to choose from: nothing can be typed, no other text chosen.
    const struct {
        int Column, Items;
    } lists[] = {{3, 3}, {4, 6}, {6, 16}};
    // The outer FEC list has 3 items, modulation 6 and inner FEC 16. Each opened editor is
    // cancelled so no edit is left open.
    for (const auto& l : lists) {
        auto* c = qobject_cast<QComboBox*>(OpenEditor(frame->vtCableDescr, 0, l.Column));
        ASSERT_NE(c, nullptr) << l.Column;
        EXPECT_FALSE(c->isEditable()) << l.Column;
        EXPECT_EQ(c->count(), l.Items) << l.Column;
        Delegate(frame->vtCableDescr)->CurrentLink()->CancelEdit();
    }
    // A text not in the list makes EditCell return false, and the stored modulation stays 3.
    EXPECT_FALSE(EditCell(frame->vtCableDescr, 0, 4, "1024 QAM"));
    EXPECT_EQ(frame->CableDescriptors[0]->Modulation, 3);
}

TEST_F(NITEditor, ServiceCellsTakeTheirRangesAndRefusedTextsKeepTheValue)
{
    ManualEntry();
    AddList(1, "Nord");
    AddList(7, "Süd");
    // NorDig version 2 is what makes the channel-list column usable, as the channel-list test
    // shows.
    frame->rbUseNorDigV2->setChecked(true);
    frame->sbAddServiceEntryClick();
    // A new service.
    EXPECT_EQ(ServiceCell(0, 1), "0xFFFF");
    EXPECT_EQ(ServiceCell(0, 2), "Ja");
    EXPECT_EQ(ServiceCell(0, 3), "0");
    EXPECT_EQ(ServiceCell(0, 4), "");
    const QString sid = "Eingegebene Service-ID ist ungültig!";
    const QString nr = "Eingegebene Kanal-Nummer ist ungültig (0..16383)!";
    // Column 0 is the name, 1 the service id, 2 visibility, 3 the channel number from 0 to 16383,
    // and 4 the channel list. The id refuses 0 and values above 0xFFFF. A blank channel is refused
    // and keeps 5.
    const struct {
        int Column;
        QString Text, Shown, Message;
    } cases[] = {
        {1, "0", "0xFFFF", sid},
        {1, "0x0000", "0xFFFF", sid},
        {1, "0x10", "0x0010", ""},
        {1, "$11", "0x0011", ""},
        {1, "16", "0x0010", ""},
        {1, "70000", "0x0010", sid},
        {3, "16384", "0", nr},
        {3, "abc", "0", nr},
        {3, "-1", "0", nr},
        {3, "16383", "16383", ""},
        {3, "5", "5", ""},
        {3, " ", "5", nr},
        {2, "Nein", "Nein", ""},
        {2, "Ja", "Ja", ""},
        {4, "7 - Süd", "7 - Süd", ""},
        {0, "Das Erste", "Das Erste", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("column %1 \"%2\"").arg(c.Column).arg(c.Text).toStdString());
        ASSERT_TRUE(EditCell(frame->vtServices, 0, c.Column, c.Text));
        EXPECT_EQ(ServiceCell(0, c.Column), c.Shown);
        const std::vector<std::string> want =
            c.Message.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message.toStdString()};
        EXPECT_EQ(TakeMessages(), want);
    }
    // "7 - Süd" stores ChListId 7, and the name is stored in both UTF-8 and UTF-16.
    const TServiceData& s = *frame->CableDescriptors[0]->Services[0];
    EXPECT_EQ(s.Name, "Das Erste");
    EXPECT_EQ(s.NameW, u"Das Erste");
    EXPECT_EQ(s.ServiceId, 0x10);
    EXPECT_EQ(s.Visible, 1);
    EXPECT_EQ(s.LogicalChannel, 5);
    EXPECT_EQ(s.ChListId, 7);
    // Visibility and channel list are combo boxes that cannot be typed in.
    for (int column : {2, 4}) {
        auto* c = qobject_cast<QComboBox*>(OpenEditor(frame->vtServices, 0, column));
        ASSERT_NE(c, nullptr) << column;
        EXPECT_FALSE(c->isEditable()) << column;
        Delegate(frame->vtServices)->CurrentLink()->CancelEdit();
    }
    // The visibility list in its order; the channel lists in list order.
    auto* c = qobject_cast<QComboBox*>(OpenEditor(frame->vtServices, 0, 2));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->itemText(0), "Nein");
    EXPECT_EQ(c->itemText(1), "Ja");
    Delegate(frame->vtServices)->CurrentLink()->CancelEdit();
    c = qobject_cast<QComboBox*>(OpenEditor(frame->vtServices, 0, 4));
    ASSERT_NE(c, nullptr);
    // Both lists from AddList are shown as "id - name", in list order.
    EXPECT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), "1 - Nord");
    Delegate(frame->vtServices)->CurrentLink()->CancelEdit();
}

// ---------------------------------------------------------------------------------------------------
// Rights and buttons

TEST_F(NITEditor, DeletingWithoutAFocusedRowSaysSo)
{
    // With no entry focused, deleting shows an error whose only button is Cancel.
    frame->sbDelCDDEntryClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Kein Eintrag zum Löschen markiert!");
    EXPECT_EQ(messages[0].Kind, mtError);
    EXPECT_EQ(messages[0].Buttons, std::vector<std::string>{"Cancel"});
    messages.clear();
    TCableDescrData* e = ManualEntry({{"A", 1, 1, 1, 1, -1}});
    // With the service grid's current index cleared, deleting a service gives the same message and
    // keeps the service.
    frame->vtServices->setCurrentIndex(QModelIndex());
    frame->sbDelServiceEntryClick();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Kein Eintrag zum Löschen markiert!"});
    EXPECT_EQ(e->Services.size(), 1u);
}

TEST_F(NITEditor, AnAutomaticEntryOnlyTakesItsFECCodesAndKeepsItsServicesAndRow)
{
    // Creates an automatic entry, which the later tests find with FindOwnDescriptor(1).
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    ASSERT_EQ(frame->CableGridRows().size(), 1u);
    for (QToolButton* b : {frame->sbDelCDDEntry, frame->sbAddServiceEntry, frame->sbDelServiceEntry})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(frame->sbAddCDDEntry->isEnabled());
    // Only the FEC columns 3 and 6 open editors on an automatic entry.
    for (int column : {0, 1, 2, 4, 5}) EXPECT_EQ(OpenEditor(frame->vtCableDescr, 0, column), nullptr) << column;
    ASSERT_TRUE(EditCell(frame->vtCableDescr, 0, 3, "No Outer FEC Coding"));
    ASSERT_TRUE(EditCell(frame->vtCableDescr, 0, 6, "7/8 Conv. Code Rate"));
    const TCableDescrData& e = *frame->CableDescriptors[0];
    // "No Outer FEC Coding" is stored as 1, and "7/8 Conv. Code Rate" as 5.
    EXPECT_EQ(e.FECOuter, 1);
    EXPECT_EQ(e.FECInner, 5);
    // The handlers refuse too, without a word.
    FocusCable(0);
    frame->sbDelCDDEntryClick();
    frame->sbAddServiceEntryClick();
    EXPECT_EQ(frame->CableDescriptors.size(), 1u);
    EXPECT_TRUE(e.Services.empty());
    EXPECT_TRUE(messages.empty());
    // The text handler refuses a new frequency for this row and returns false.
    EXPECT_FALSE(frame->vtCableDescrNewText(0, 2, "300"));
    EXPECT_DOUBLE_EQ(e.Frequency.ToDouble(), 346.0);
}

TEST_F(NITEditor, HookAddedServicesKeepNameAndIDButTakeTheOtherColumns)
{
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    // Service 0x10 with PMT 0x100 and video 0x101. Routing its video PID places the service in the
    // automatic entry.
    AddRemapService(*remux->Remapper, 0x10, 0x100, 0x101, "Eins");
    remux->Remapper->RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    ASSERT_EQ(frame->ServiceGridRows().size(), 1u);
    frame->rbUseNorDigV2->setChecked(true);
    AddList(3, "Ost");
    // The name and id columns open no editor, and the text handler refuses a new id.
    EXPECT_EQ(OpenEditor(frame->vtServices, 0, 0), nullptr);
    EXPECT_EQ(OpenEditor(frame->vtServices, 0, 1), nullptr);
    EXPECT_FALSE(frame->vtServicesNewText(0, 1, "0x20"));
    ASSERT_TRUE(EditCell(frame->vtServices, 0, 2, "Nein"));
    ASSERT_TRUE(EditCell(frame->vtServices, 0, 3, "12"));
    ASSERT_TRUE(EditCell(frame->vtServices, 0, 4, "3 - Ost"));
    // FindOwnDescriptor(1) is the automatic entry from SetCableDeliveryData.
    const TServiceData& s = *frame->FindOwnDescriptor(1)->Services[0];
    EXPECT_EQ(s.Name, "Eins");
    EXPECT_EQ(s.ServiceId, 0x10);
    EXPECT_EQ(s.Visible, 0);
    EXPECT_EQ(s.LogicalChannel, 12);
    EXPECT_EQ(s.ChListId, 3);
}

TEST_F(NITEditor, ButtonsFollowTheFocusedManualEntryAndItsServices)
{
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    // The new manual entry takes the transport's host and has OwnerIndex 0. Its other fields start
    // at zero.
    frame->sbAddCDDEntry->click();
    ASSERT_EQ(frame->CableDescriptors.size(), 2u);
    const TCableDescrData& e = *frame->CableDescriptors[1];
    EXPECT_EQ(e.DeviceHost, "127.0.0.21");
    EXPECT_EQ(e.OwnerIndex, 0);
    EXPECT_EQ(e.TransportStreamId, 0);
    EXPECT_DOUBLE_EQ(e.Frequency.ToDouble(), 0.0);
    EXPECT_EQ(e.Modulation, 0);
    EXPECT_EQ(e.FECInner, 0);
    FocusCable(1);
    EXPECT_TRUE(frame->sbDelCDDEntry->isEnabled());
    EXPECT_TRUE(frame->sbAddServiceEntry->isEnabled());
    EXPECT_FALSE(frame->sbDelServiceEntry->isEnabled());
    frame->sbAddServiceEntry->click();
    frame->sbAddServiceEntry->click();
    ASSERT_EQ(e.Services.size(), 2u);
    // A new service has no module name, slot 0, channel 1, AutoAdded 0, id 0xFFFF and list -1.
    const TServiceData& s = *e.Services[0];
    EXPECT_EQ(s.DeviceHost, "127.0.0.21");
    EXPECT_EQ(s.ModuleName, "");
    EXPECT_EQ(s.SlotIndex, 0);
    EXPECT_EQ(s.Channel, 1);
    EXPECT_EQ(s.AutoAdded, 0);
    EXPECT_EQ(s.ServiceId, 0xFFFF);
    EXPECT_EQ(s.ChListId, -1);
    EXPECT_TRUE(frame->sbDelServiceEntry->isEnabled());
    // Back and forth between the entries.
    FocusCable(0);
    // Focusing the automatic entry disables deleting both the entry and its services.
    EXPECT_FALSE(frame->sbDelCDDEntry->isEnabled());
    EXPECT_FALSE(frame->sbDelServiceEntry->isEnabled());
    FocusCable(1);
    EXPECT_TRUE(frame->sbDelServiceEntry->isEnabled());
    // Deletes the top row twice. After each deletion the grid's rows match the list, and the
    // button stays enabled only while services remain.
    for (int left : {1, 0}) {
        frame->vtServices->setCurrentIndex(frame->vtServices->model()->index(0, 0));
        frame->sbDelServiceEntry->click();
        EXPECT_EQ(e.Services.size(), static_cast<size_t>(left));
        EXPECT_EQ(frame->vtServices->model()->rowCount(), left);
        EXPECT_EQ(frame->sbDelServiceEntry->isEnabled(), left > 0);
    }
    // Deleting the manual entry leaves the automatic one as the only row, with an empty service
    // grid.
    frame->sbDelCDDEntry->click();
    EXPECT_EQ(frame->CableDescriptors.size(), 1u);
    EXPECT_EQ(frame->CableGridRows().size(), 1u);
    EXPECT_EQ(frame->CableGridRows()[0], frame->CableDescriptors[0].get());
    EXPECT_EQ(frame->vtServices->model()->rowCount(), 0);
    EXPECT_FALSE(frame->sbDelCDDEntry->isEnabled());
    EXPECT_TRUE(messages.empty());
}

TEST_F(NITEditor, TheGeneratorIDsGoIntoAutomaticEntryOne)
{
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    // Two automatic entries, owner 1 and owner 2, then a manual entry at row 2.
    frame->SetCableDeliveryData(2, 3, 354.0, 6.875);
    TCableDescrData* manual = ManualEntry();
    // The generator's network and TS id edits go into owner 1's entry and its grid cell only, and
    // focus does not move.
    frame->bheNetID->SetAsInteger(0x85);
    frame->bheTSID->SetAsInteger(0x401);
    EXPECT_EQ(frame->FindOwnDescriptor(1)->NetworkId, 0x85);
    EXPECT_EQ(frame->FindOwnDescriptor(1)->TransportStreamId, 0x401);
    EXPECT_EQ(CableCell(0, 1), "0x0085");
    // The focused row and its services stay.
    EXPECT_EQ(frame->vtCableDescr->currentIndex().row(), 2);
    EXPECT_EQ(frame->ShownDescriptor(), manual);
    EXPECT_EQ(frame->FindOwnDescriptor(2)->NetworkId, 0);
    EXPECT_EQ(manual->TransportStreamId, 1);
}

// ---------------------------------------------------------------------------------------------------
// Pictures and sorting

TEST_F(NITEditor, ServicePicturesFollowTypeAndVisibility)
{
    // Picture indices for each service type, visible then hidden; -1 means no picture. Types 1, 4,
    // 5, 6, 11, 17, 22 and 27 give 0 and 1; types 2 and 10 give 2 and 3; types 3, 12, 13 and 16
    // give 4 and 5.
    const struct {
        uint8_t Type;
        int Visible, Hidden;
    } cases[] = {
        {1, 0, 1},  {4, 0, 1},  {5, 0, 1},  {6, 0, 1},  {11, 0, 1}, {17, 0, 1},  {22, 0, 1},   {27, 0, 1},
        {2, 2, 3},  {10, 2, 3}, {3, 4, 5},  {12, 4, 5}, {13, 4, 5}, {16, 4, 5},  {0, -1, -1},  {7, -1, -1},
        {21, -1, -1}, {28, -1, -1}, {0xFF, -1, -1},
    };
    // Named so that the grid's first sort (by name) gives the cases' order, visible first.
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i)
        for (const char* v : {"a", "b"}) names.push_back((i < 10 ? "0" : "") + std::to_string(i) + v);
    std::vector<TSvc> services;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The type also serves as the service id.
        services.push_back({names[2 * i].c_str(), cases[i].Type, cases[i].Type, 1, 0, -1});
        services.push_back({names[2 * i + 1].c_str(), cases[i].Type, cases[i].Type, 0, 0, -1});
    }
    ManualEntry(services);
    ASSERT_EQ(frame->ServiceGridRows().size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        for (int hidden : {0, 1}) {
            const int row = static_cast<int>(2 * i) + hidden;
            SCOPED_TRACE("type " + std::to_string(cases[i].Type) + (hidden ? " hidden" : " visible"));
            ASSERT_EQ(frame->ServiceGridRows()[static_cast<size_t>(row)]->Visible, hidden ? 0 : 1);
            const int want = hidden ? cases[i].Hidden : cases[i].Visible;
            // The handler's index and the DecorationRole of column 0 must agree; column 1 never
            // has a picture.
            EXPECT_EQ(frame->vtServicesGetImageIndex(row), want);
            const QVariant picture = frame->vtServices->model()->index(row, 0).data(Qt::DecorationRole);
            EXPECT_EQ(picture.isValid(), want >= 0);
            EXPECT_FALSE(frame->vtServices->model()->index(row, 1).data(Qt::DecorationRole).isValid());
        }
    }
    // The not-visible picture is another one than the visible.
    EXPECT_NE(ServiceImage(0).pixmap(16).toImage(), ServiceImage(1).pixmap(16).toImage());
}

TEST_F(NITEditor, SortingEachColumnBothWaysKeepsNoNumberLastAndTheListOrder)
{
    AddList(1, "A");
    AddList(2, "B");
    // The literal is split so that \x05 ends before 'A'. A hex escape takes every hex digit that
    // follows, so "\x05A" would be the single character 0x5A.
    TCableDescrData* e = ManualEntry({
        {"b", 0x30, 1, 1, 7, 2},
        {"\x05" "A", 0x10, 1, 0, -1, -1},
        {"c", 0x20, 1, 1, 3, -1},
        {"D", 0x40, 1, 0, 5, 1},
    });
    const std::vector<std::string> listOrder{"b", "\x05" "A", "c", "D"};
    EXPECT_EQ(frame->SortColumn(), 0);
    EXPECT_TRUE(frame->SortAscending());
    EXPECT_TRUE(frame->vtServices->header()->isSortIndicatorShown());
    EXPECT_EQ(frame->vtServices->header()->sortIndicatorSection(), 0);
    EXPECT_EQ(ShownNames(), listOrder); // the indicator alone: not sorted until a click
    // Equal rows keep the order they had (visibility, and the services without a number or list).
    const std::string A = "\x05" "A";
    // Sorting is stable against the rows as currently shown. For example, column 2 ascending puts
    // the "Ja" rows b and c first, and D stays before A because the previous view, column 1
    // descending, was D, b, c, A. Services with channel -1 or list -1 stay last in both
    // directions.
    const struct {
        int Column;
        std::vector<std::string> Up, Down;
    } cases[] = {
        {0, {A, "b", "c", "D"}, {"D", "c", "b", A}},
        {1, {A, "c", "b", "D"}, {"D", "b", "c", A}},
        {2, {"b", "c", "D", A}, {"D", A, "b", "c"}},
        {3, {"c", "D", "b", A}, {"b", "D", "c", A}},
        {4, {"D", "b", "c", A}, {"b", "D", "c", A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.Column));
        // A new column sorts ascending, the sort column reverses (column 0 is the first sort column).
        const bool first = c.Column == 0;
        // Column 0 is already the ascending sort column, so its first click sorts descending and
        // its second ascending. Any other column sorts ascending first.
        for (const bool up : {!first, first}) {
            frame->vtServicesHeaderClick(c.Column);
            EXPECT_EQ(frame->SortColumn(), c.Column);
            EXPECT_EQ(frame->SortAscending(), up);
            EXPECT_EQ(frame->vtServices->header()->sortIndicatorSection(), c.Column);
            EXPECT_EQ(frame->vtServices->header()->sortIndicatorOrder(), up ? Qt::AscendingOrder : Qt::DescendingOrder);
            EXPECT_EQ(ShownNames(), up ? c.Up : c.Down);
            // The shown texts follow the rows.
            EXPECT_EQ(ServiceCell(0, 0).toStdString(), StripControlChars((up ? c.Up : c.Down)[0]));
        }
        const std::vector<std::string> last = ShownNames();
        // A right-button header click changes neither the order nor the sort state.
        frame->vtServicesHeaderClick(c.Column, Qt::RightButton); // nothing
        EXPECT_EQ(ShownNames(), last);
    }
    // A click on the header itself.
    const QHeaderView* header = frame->vtServices->header();
    // A point in the middle of header section 1, in viewport coordinates.
    const QPoint at(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    ASSERT_GT(header->viewport()->height(), 0);
    // A real left click on column 1 sorts it ascending, a right click is ignored, and the next
    // left click reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(frame->SortColumn(), 1);
    EXPECT_EQ(ShownNames(), cases[1].Up);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(ShownNames(), cases[1].Up);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(ShownNames(), cases[1].Down);

    // The entry's own list, the NIT and the file keep the list order.
    std::vector<std::string> names;
    // Sorting changes only the view. The entry's list, the NIT's service list and the exported
    // file all keep b, A, c, D.
    for (const auto& s : e->Services) names.push_back(s->Name);
    EXPECT_EQ(names, listOrder);
    // With cbAddSLDs set, the service list descriptor is entry 0's first descriptor. Its ids 0x30,
    // 0x10, 0x20 and 0x40 are b, A, c and D.
    frame->cbAddSLDs->setChecked(true);
    frame->MakeTables();
    auto nit = dvbtest::DecodeBuiltSection<TNISection>(frame->Tables().NIT.Table(0)->GetSection(0));
    ASSERT_TRUE(nit);
    const auto& list = dynamic_cast<TServiceListDescriptor&>(*nit->Entries.at(0)->Descriptors.at(0));
    std::vector<uint16_t> ids;
    for (const auto& s : list.Entries) ids.push_back(s.ServiceId);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0x30, 0x10, 0x20, 0x40}));
    TChannelLists lists;
    NITDescrFile::TEntries entries;
    uint8_t version = 0;
    auto f = TFileStream::OpenRead(Export("sorted.nid"));
    ASSERT_EQ(NITDescrFile::Read(f.get(), lists, entries, version), NITDescrFile::TReadResult::Ok);
    EXPECT_EQ(entries.at(0)->Services.at(0)->Name, "b");
}

TEST_F(NITEditor, ServicesShowInListOrderWhenFilledAddedAndLoadedAgain)
{
    // The device's own entry, filled by the routing hooks.
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    // Zeta is routed before Alpha, so the automatic entry lists them in that order even though
    // column 0 carries the indicator.
    AddRemapService(*remux->Remapper, 0x20, 0x200, 0x201, "Zeta");
    AddRemapService(*remux->Remapper, 0x10, 0x100, 0x101, "Alpha");
    remux->Remapper->RoutePID("DVB-S", 0, 1, 0x20, 0x201, PIDKind::Stream);
    remux->Remapper->RoutePID("DVB-S", 0, 1, 0x10, 0x101, PIDKind::Stream);
    const std::vector<std::string> hooked{"Zeta", "Alpha"};
    EXPECT_EQ(ShownNames(), hooked);
    // A manual entry from the file, then two services by the button, named in the grid: last, in order.
    ManualEntry({{"Zeta", 0x30, 1, 1, 1, -1}, {"Alpha", 0x31, 1, 1, 2, -1}});
    EXPECT_EQ(ShownNames(), hooked);
    for (const char* name : {"Beta", "Aaa"}) {
        frame->sbAddServiceEntry->click();
        // Each new service is the last row; its name is edited there and it stays last.
        const int last = frame->vtServices->model()->rowCount() - 1;
        ASSERT_TRUE(EditCell(frame->vtServices, last, 0, name));
    }
    const std::vector<std::string> manual{"Zeta", "Alpha", "Beta", "Aaa"};
    EXPECT_EQ(ShownNames(), manual);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(ServiceCell(row, 0).toStdString(), manual[static_cast<size_t>(row)]);
    EXPECT_EQ(frame->vtServices->header()->sortIndicatorSection(), 0);

    // Saved, sorted by a click, loaded again: both entries show what they showed before saving.
    const std::string bytes = Block();
    frame->vtServicesHeaderClick(0);
    ASSERT_EQ(ShownNames(), (std::vector<std::string>{"Zeta", "Beta", "Alpha", "Aaa"}));
    TMemoryStream in(bytes);
    ASSERT_TRUE(frame->LoadFromStream(&in));
    ASSERT_EQ(frame->ShownDescriptor(), frame->CableGridRows().at(0));
    EXPECT_EQ(ShownNames(), hooked);
    FocusCable(1);
    EXPECT_EQ(ShownNames(), manual);
    EXPECT_EQ(ServiceCell(0, 0), "Zeta");
    EXPECT_EQ(Block(), bytes);
}

TEST_F(NITEditor, AfterAHeaderClickAddedServicesComeLastAndAnotherEntryShowsItsListOrder)
{
    // Two manual entries, with TS ids 2 and 1; the second is left focused.
    TCableDescrData* other = ManualEntry({{"Nord", 0x40, 1, 1, 1, -1}, {"Mitte", 0x41, 1, 1, 2, -1}}, 2);
    TCableDescrData* e = ManualEntry({{"Zeta", 0x30, 1, 1, 4, -1},
                                      {"Alpha", 0x10, 1, 1, 1, -1},
                                      {"Beta", 0x20, 1, 1, 3, -1},
                                      {"Aaa", 0x50, 1, 1, 2, -1}});
    const auto listNames = [](const TCableDescrData* d) {
        std::vector<std::string> out;
        for (const auto& s : d->Services) out.push_back(s->Name);
        return out;
    };
    // Column 0 is the sort column at first: its first click reverses.
    frame->vtServicesHeaderClick(0);
    EXPECT_FALSE(frame->SortAscending());
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Zeta", "Beta", "Alpha", "Aaa"}));
    // Column 3 ascending orders by channel: Alpha 1, Aaa 2, Beta 3, Zeta 4.
    frame->vtServicesHeaderClick(3);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Alpha", "Aaa", "Beta", "Zeta"}));
    // Added while sorted: the new row is last, the sorted rows stay as they are.
    frame->sbAddServiceEntry->click();
    // Row 4 is the service just appended.
    ASSERT_TRUE(EditCell(frame->vtServices, 4, 0, "Neu"));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Alpha", "Aaa", "Beta", "Zeta", "Neu"}));
    // Deleted while sorted: the others keep their places.
    frame->vtServices->setCurrentIndex(frame->vtServices->model()->index(1, 0));
    // Row 1 is Aaa, which also leaves the entry's list; the list keeps Neu at its end.
    frame->sbDelServiceEntry->click();
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Alpha", "Beta", "Zeta", "Neu"}));
    EXPECT_EQ(ServiceCell(1, 0), "Beta");
    EXPECT_EQ(listNames(e), (std::vector<std::string>{"Zeta", "Alpha", "Beta", "Neu"}));
    // Another focused entry, and back: each in its list order; the indicator stays and a further
    // click on its column reverses.
    FocusCable(0);
    EXPECT_EQ(ShownNames(), listNames(other));
    FocusCable(1);
    EXPECT_EQ(ShownNames(), listNames(e));
    EXPECT_EQ(frame->vtServices->header()->sortIndicatorSection(), 3);
    frame->vtServicesHeaderClick(3);
    EXPECT_FALSE(frame->SortAscending());
    // Descending by channel: Zeta 4, Beta 3, Alpha 1, then Neu with the default 0.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"Zeta", "Beta", "Alpha", "Neu"}));
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------------------------------------------
// NorDig channel lists

TEST_F(NITEditor, ChannelListsButtonFollowsTheVersionAndLostListsLeaveAnEmptyCell)
{
    // The channel-list button is enabled only with NorDig version 2.
    EXPECT_FALSE(frame->btnChLists->isEnabled());
    frame->rbUseNorDigV2->setChecked(true);
    EXPECT_TRUE(frame->btnChLists->isEnabled());
    frame->rbUseNorDigV1->setChecked(true);
    EXPECT_FALSE(frame->btnChLists->isEnabled());

    AddList(1, "Nord");
    AddList(2, "Süd");
    // Service C refers to list 9, which the frame does not have.
    TCableDescrData* e = ManualEntry({{"A", 1, 1, 1, 1, 1}, {"B", 2, 1, 1, 2, 2}, {"C", 3, 1, 1, 3, 9}});
    // The main window's dialog, on the frame's lists: the first list deleted, then closed.
    InstallChannelListDialog();
    int shown = 0;
    // The zero-delay timer runs inside the modal dialog's event loop once btnChListsClick opens
    // it. It deletes the first list, id 1, and closes the dialog.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TChListForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        ++shown;
        EXPECT_EQ(&form->Lists, &frame->ChannelLists);
        form->vtChLists->setCurrentIndex(form->vtChLists->model()->index(0, 0));
        form->sbDelChListEntryClick();
        form->btnClose->click();
    });
    frame->btnChListsClick(); // version 1: the column is hidden, nothing is cleaned yet
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(frame->ChannelLists.size(), 1u);
    EXPECT_EQ(e->Services[0]->ChListId, 1);
    EXPECT_EQ(e->Services[2]->ChListId, 9);
    // Switching to version 2 sets to -1 every list id that no longer exists (1 was deleted, 9
    // never existed) and leaves the cell empty; list 2 stays.
    frame->rbUseNorDigV2->setChecked(true);
    EXPECT_EQ(e->Services[0]->ChListId, -1);
    EXPECT_EQ(e->Services[1]->ChListId, 2);
    EXPECT_EQ(e->Services[2]->ChListId, -1);
    EXPECT_EQ(ServiceCell(0, 4), "");
    EXPECT_EQ(ServiceCell(1, 4), "2 - Süd");
    // The kept list is found at index 0, while a list with the deleted id 1 is not found.
    EXPECT_EQ(frame->FindChannelList(*frame->ChannelLists[0]), 0);
    TChListData other;
    other.ListId = 1;
    EXPECT_EQ(frame->FindChannelList(other), -1);
    // In version 2, a service of another entry shown later is cleaned when its grid is filled.
    TCableDescrData* second = ManualEntry({{"D", 4, 1, 1, 4, 5}});
    EXPECT_EQ(second->Services[0]->ChListId, -1);
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------------------------------------------
// The NIT descriptor file

TEST_F(NITEditor, ExportImportExportGivesTheSameBytesAndAutomaticEntriesComeBackManual)
{
    AddList(1, "Nord");
    AddList(2, "Süd", 0x415554);
    ManualEntry({{"Eins", 0x10, 1, 1, 5, 1}, {"Zwei", 0x11, 2, 0, 6, 2}}, 0x401);
    ManualEntry({}, 0x402);
    const std::string first = Export("a.nid");
    const std::string bytes = ReadFile(first);
    // The first 9 bytes of the file are fixed; the damaged-file test alters bytes 0 to 3 and byte
    // 8.
    ASSERT_EQ(bytes.substr(0, 9), std::string("\x04\x00\x00\x00QZMX\x00", 9));
    // The device's own entry with a hook-added service: exported as it is, imported manual.
    frame->SetCableDeliveryData(1, 3, 346.0, 6.875);
    AddRemapService(*remux->Remapper, 0x20, 0x200, 0x201, "Drei");
    remux->Remapper->RoutePID("DVB-S", 0, 1, 0x20, 0x201, PIDKind::Stream);
    // With the automatic entry, the export holds three entries. The automatic one keeps OwnerIndex
    // 1, and its service keeps AutoAdded 1.
    const std::string withOwn = Export("c.nid");
    TChannelLists lists;
    NITDescrFile::TEntries entries;
    uint8_t version = 0;
    auto f = TFileStream::OpenRead(withOwn);
    ASSERT_EQ(NITDescrFile::Read(f.get(), lists, entries, version), NITDescrFile::TReadResult::Ok);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]->OwnerIndex, 1);
    ASSERT_EQ(entries[2]->Services.size(), 1u);
    EXPECT_EQ(entries[2]->Services[0]->AutoAdded, 1);

    // Into empty frames (pages of their own).
    TQZPropFrame other(remux.get(), "QZ-2", false);
    TTableEditFrame* b = other.TableEdit();
    // The import into a fresh page appends the entries as manual rows, and exporting again gives
    // the same bytes.
    ASSERT_TRUE(b->ImportNITDescriptors(first));
    ASSERT_EQ(b->CableGridRows().size(), 2u);
    ASSERT_TRUE(b->ExportNITDescriptors(dir + "/b.nid"));
    EXPECT_EQ(ReadFile(dir + "/b.nid"), bytes);
    TQZPropFrame third(remux.get(), "QZ-2", false);
    TTableEditFrame* c = third.TableEdit();
    // The imported automatic entry becomes manual: it takes the importing remux's host, OwnerIndex
    // 0 and a service that is not auto-added. It is not the page's own entry, and its frequency
    // can be edited.
    ASSERT_TRUE(c->ImportNITDescriptors(withOwn));
    ASSERT_EQ(c->CableDescriptors.size(), 3u);
    EXPECT_EQ(c->CableDescriptors[2]->DeviceHost, "127.0.0.21");
    EXPECT_EQ(c->CableDescriptors[2]->OwnerIndex, 0);
    EXPECT_EQ(c->CableDescriptors[2]->Services.at(0)->AutoAdded, 0);
    EXPECT_EQ(c->FindOwnDescriptor(1), nullptr);
    EXPECT_TRUE(c->vtCableDescrEditing(2, 2));
    EXPECT_TRUE(messages.empty());
}

TEST_F(NITEditor, ImportedListsWithAnExistingIDAreSkippedOneMessageEach)
{
    AddList(1, "Nord");
    AddList(2, "Süd", 0x415554);
    AddList(3, "West");
    ManualEntry({{"Eins", 0x10, 1, 1, 5, 1}});
    const std::string file = Export("lists.nid");
    // Lists 1 and 3 remain here, with list 1 renamed "Alt"; list 2 is gone.
    frame->ChannelLists.erase(frame->ChannelLists.begin() + 1); // 1 and 3 are here, 2 is not
    frame->ChannelLists[0]->Name = "Alt";
    ASSERT_TRUE(frame->ImportNITDescriptors(file));
    // DFormat fills the %d and %s fields in order. Each clash is reported once, showing the file's
    // list and then the existing one.
    const std::string text = "Die ID der zu importierenden Kanal-Liste (ID: %d, Name: %s, CountryCode: %s)\r\n"
                             "existiert bereits (ID: %d, Name: %s, CountryCode: %s) und wird übersprungen!";
    const std::string dnk = CountryCodeToText(0x444555);
    EXPECT_EQ(TakeMessages(), (std::vector<std::string>{DFormat(text, 1, "Nord", dnk, 1, "Alt", dnk),
                                                        DFormat(text, 3, "West", dnk, 3, "West", dnk)}));
    ASSERT_EQ(frame->ChannelLists.size(), 3u);
    EXPECT_EQ(frame->ChannelLists[0]->Name, "Alt");
    // List 2, absent here, is imported and appended last.
    EXPECT_EQ(frame->ChannelLists[2]->ListId, 2);
    EXPECT_EQ(frame->ChannelLists[2]->Name, "Süd");
    EXPECT_EQ(frame->ChannelLists[2]->CountryCode, 0x415554);
    // Twice imported, twice appended.
    ASSERT_TRUE(frame->ImportNITDescriptors(file));
    EXPECT_EQ(frame->CableDescriptors.size(), 3u);
    EXPECT_EQ(frame->CableGridRows().size(), 3u);
    EXPECT_EQ(TakeMessages().size(), 3u);

    // A list repeated inside the file meets the same rule.
    TChannelLists twice;
    // Two lists with id 40 in one file: the first is taken and the second is skipped with one
    // message.
    for (const char* name : {"Eins", "Zwei"}) {
        twice.push_back(std::make_unique<TChListData>());
        twice.back()->ListId = 40;
        twice.back()->Name = name;
    }
    TMemoryStream s;
    ASSERT_TRUE(NITDescrFile::Write(&s, twice, {}));
    WriteFile(dir + "/twice.nid", s.Data());
    ASSERT_TRUE(frame->ImportNITDescriptors(dir + "/twice.nid"));
    EXPECT_EQ(TakeMessages().size(), 1u);
    EXPECT_EQ(frame->ChannelLists.back()->Name, "Eins");
}

TEST_F(NITEditor, ForeignOtherVersionAndDamagedFilesChangeNothing)
{
    AddList(1, "Nord");
    ManualEntry({{"Eins", 0x10, 1, 1, 5, 1}, {"Zwei", 0x11, 2, 0, 6, -1}}, 0x401);
    const std::string good = ReadFile(Export("good.nid"));
    const std::string before = Block();
    const std::string damaged = "Die Datei ist beschädigt; es wurde nichts importiert.";
    // Each bad import must return false, leave the saved block and the single grid row unchanged,
    // and show exactly one error with only Cancel. It returns that message's text, or a note with
    // the message count.
    const auto import = [&](const std::string& bytes) {
        WriteFile(dir + "/in.nid", bytes);
        EXPECT_FALSE(frame->ImportNITDescriptors(dir + "/in.nid"));
        EXPECT_EQ(Block(), before);
        EXPECT_EQ(frame->CableGridRows().size(), 1u);
        if (messages.size() != 1) return std::string("(" + std::to_string(messages.size()) + " messages)");
        EXPECT_EQ(messages[0].Kind, mtError);
        EXPECT_EQ(messages[0].Buttons, std::vector<std::string>{"Cancel"});
        return TakeMessages()[0];
    };
    // The four bytes of v in the host's byte order.
    const auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The entry count sits at offset 29 when the file has the one list "Nord"; the next line
    // confirms that a 1 is stored there.
    const size_t listCountAt = 9, entryCountAt = listCountAt + 4 + 12 + 4; // one list "Nord"
    ASSERT_EQ(good.substr(entryCountAt, 4), i32(1));
    // Counts that are huge, negative or one too high, as well as a trailing byte, are all refused
    // as damaged, and nothing is imported.
    const struct {
        const char* Name;
        std::string Bytes, Message;
    } cases[] = {
        {"foreign", "XXXX" + good.substr(4), "Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!"},
        {"magic length", i32(5) + good.substr(4), "Die gewählte Datei ist keine DE-Rozer Konfigurationsdatei!"},
        {"version 1", good.substr(0, 8) + '\x01' + good.substr(9), "Falsches Dateiformat!\r\nVersion: 1  Benötigt: 0"},
        {"list count 0x7FFFFFFF", good.substr(0, listCountAt) + i32(0x7FFFFFFF) + good.substr(listCountAt + 4), damaged},
        {"list count -1", good.substr(0, listCountAt) + i32(-1) + good.substr(listCountAt + 4), damaged},
        {"entry count 0x7FFFFFFF", good.substr(0, entryCountAt) + i32(0x7FFFFFFF) + good.substr(entryCountAt + 4),
         damaged},
        {"entry count -1", good.substr(0, entryCountAt) + i32(-1) + good.substr(entryCountAt + 4), damaged},
        {"entry count 2", good.substr(0, entryCountAt) + i32(2) + good.substr(entryCountAt + 4), damaged},
        {"a byte after the last entry", good + '\0', damaged},
    };
    for (const auto& c : cases) EXPECT_EQ(import(c.Bytes), c.Message) << c.Name;
    // Every cut of the good file.
    for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(import(good.substr(0, n)), damaged) << n << " bytes";
    // The good file itself is taken.
    WriteFile(dir + "/in.nid", good);
    // The same path with the good bytes is accepted again and adds the second row.
    EXPECT_TRUE(frame->ImportNITDescriptors(dir + "/in.nid"));
    EXPECT_EQ(frame->CableGridRows().size(), 2u);
}

TEST_F(NITEditor, AFailedExportLeavesTheOldFile)
{
    ManualEntry({{"Eins", 0x10, 1, 1, 5, -1}, {"Zwei", 0x11, 2, 0, 6, -1}}, 0x401);
    const std::string path = dir + "/old.nid";
    const std::string old(200, 'o');
    WriteFile(path, old);
    // The file size limit lets no export be written whole.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool exported = frame->ExportNITDescriptors(path);
    // The limit and the signal handler are restored before the checks, so the later export runs
    // without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(exported);
    // The old file must keep its bytes, and no other file may be left in the folder.
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Die NIT Descriptoren konnten nicht in " + path +
                                                       " gespeichert werden!"});
    std::vector<std::string> left;
    for (const auto& f : std::filesystem::directory_iterator(dir)) left.push_back(f.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"old.nid"});
    // Nothing in the way: written.
    EXPECT_TRUE(frame->ExportNITDescriptors(path));
    EXPECT_NE(ReadFile(path), old);
}

TEST_F(NITEditor, TheButtonsAskForTheFileInTheDataFolder)
{
    ManualEntry({{"Eins", 0x10, 1, 1, 5, -1}});
    std::vector<std::string> seen;
    QString answer;
    // The hook records each dialog's kind, title, filter, default extension and overwrite prompt.
    // It checks that the start folder ends in /Data and exists, then returns answer as the chosen
    // path.
    SetFileDialogHook([&](const TlcFileDialog& d) {
        seen.push_back((d.IsSaveDialog() ? "save " : "open ") + d.Title.toStdString() + " | " + d.Filter.toStdString() +
                       " | " + d.DefaultExt.toStdString() + " | " + (d.OverwritePrompt ? "ask" : "-"));
        EXPECT_TRUE(d.InitialDir.endsWith("/Data")) << d.InitialDir.toStdString();
        EXPECT_TRUE(QFileInfo(d.InitialDir).isDir());
        return answer;
    });
    // The answer has no extension; the export writes chosen.nid, using the dialog's default
    // extension "nid".
    answer = QString::fromStdString(dir + "/chosen");
    frame->btnExport->click();
    EXPECT_TRUE(std::filesystem::exists(dir + "/chosen.nid"));
    answer = QString::fromStdString(dir + "/chosen.nid");
    frame->btnImport->click();
    EXPECT_EQ(frame->CableDescriptors.size(), 2u);
    // An empty answer counts as cancelled, so the import adds nothing.
    answer.clear(); // cancelled: nothing
    frame->btnImport->click();
    EXPECT_EQ(frame->CableDescriptors.size(), 2u);
    // The filter is description and pattern pairs joined by '|'.
    const std::string filter = "QZ NIT-Descriptoren (*.nid)|*.nid|Alle Dateien (*.*)|*.*";
    EXPECT_EQ(seen, (std::vector<std::string>{"save NIT Descriptoren exportieren | " + filter + " | nid | ask",
                                              "open NIT Descriptoren importieren | " + filter + " | nid | ask",
                                              "open NIT Descriptoren importieren | " + filter + " | nid | ask"}));
    EXPECT_TRUE(messages.empty());
}

// ---------------------------------------------------------------------------------------------------
// What the NIT carries

TEST_F(NITEditor, GridEditsReachTheNIT)
{
    ManualEntry();
    frame->sbAddServiceEntryClick();
    // Each edit goes to row 0 of its grid; all must pass without a message.
    const struct {
        QTreeView* Grid;
        int Column;
        QString Text;
    } edits[] = {
        {frame->vtCableDescr, 0, "0x0401"}, {frame->vtCableDescr, 1, "0x0085"},
        {frame->vtCableDescr, 2, "346,0"},  {frame->vtCableDescr, 5, "6,875"},
        {frame->vtCableDescr, 4, "64 QAM"}, {frame->vtCableDescr, 3, "RS(204/188)"},
        {frame->vtCableDescr, 6, "3/4 Conv. Code Rate"}, {frame->vtServices, 1, "0x0010"},
        {frame->vtServices, 3, "5"},        {frame->vtServices, 2, "Ja"},
    };
    for (const auto& e : edits) ASSERT_TRUE(EditCell(e.Grid, 0, e.Column, e.Text)) << e.Text.toStdString();
    // The streamed text is evaluated only when the assertion fails, that is, when messages holds
    // an entry.
    ASSERT_TRUE(messages.empty()) << messages[0].Text;
    frame->cbAddSLDs->setChecked(true);
    frame->cbAddNorDigLCDs->setChecked(true);
    frame->MakeTables();
    ASSERT_EQ(frame->Tables().NIT.Table(0)->GetSectionCount(), 1);
    auto nit = dvbtest::DecodeBuiltSection<TNISection>(frame->Tables().NIT.Table(0)->GetSection(0));
    ASSERT_TRUE(nit);
    ASSERT_EQ(nit->Entries.size(), 1u);
    const auto& ts = *nit->Entries[0];
    EXPECT_EQ(ts.transport_stream_id, 0x0401);
    EXPECT_EQ(ts.original_network_id, 0x0085);
    // Of the four descriptors, index 0 is the service list, 1 the cable delivery and 3 the logical
    // channels.
    ASSERT_EQ(ts.Descriptors.size(), 4u);
    const auto& list = dynamic_cast<TServiceListDescriptor&>(*ts.Descriptors[0]);
    ASSERT_EQ(list.Entries.size(), 1u);
    EXPECT_EQ(list.Entries[0].ServiceId, 0x0010);
    const auto& cd = dynamic_cast<TCableDelivSysDescriptor&>(*ts.Descriptors[1]);
    // The hex digits give the value as decimal digits: 346,0 MHz becomes 0346.0000, or 0x03460000.
    // A symbol rate of 6,875 becomes 006.8750, or 0x0068750.
    EXPECT_EQ(cd.Frequency, 0x03460000u);
    EXPECT_EQ(cd.SymbolRate, 0x0068750u);
    EXPECT_EQ(cd.Modulation, 3);
    EXPECT_EQ(cd.FECOuter, 2);
    EXPECT_EQ(cd.FECInner, 3);
    const auto& lcn = dynamic_cast<TLogicalChannelDescriptorV1&>(*ts.Descriptors[3]);
    ASSERT_EQ(lcn.Entries.size(), 1u);
    EXPECT_EQ(lcn.Entries[0].ServiceId, 0x0010);
    EXPECT_EQ(lcn.Entries[0].VisibleServiceFlag, 1);
    EXPECT_EQ(lcn.Entries[0].LogicalChannelNumber, 5);

    std::string out;
    // Without tshark the test ends here, after the decoded checks have run.
    if (!qztest::RunProgram({"tshark", "-v"}, out)) GTEST_SKIP() << "tshark is not installed";
    std::vector<std::string> packets;
    ASSERT_GE(PacketizeOutputTables(frame->Tables(), packets), 1u);
    const std::string file = dir + "/nit.ts";
    std::string nitPacket;
    for (const auto& p : packets)
        if (((static_cast<uint8_t>(p[1]) & 0x1F) << 8 | static_cast<uint8_t>(p[2])) == 0x0010) nitPacket += p;
    ASSERT_EQ(nitPacket.size(), 188u);
    // tshark takes a file as a transport stream from five packets on: the NIT eight times, counting on.
    std::string stream;
    for (int i = 0; i < 8; ++i) {
        stream += nitPacket;
        // The low nibble of byte 3 is the continuity counter. Copy i gets counter + i modulo 16 so
        // the packets count on, and the upper nibble is kept.
        stream[188 * static_cast<size_t>(i) + 3] = static_cast<char>((nitPacket[3] & 0xF0) | ((nitPacket[3] + i) & 0x0F));
    }
    WriteFile(file, stream);
    out.clear();
    // Reads only the first packet, with CRC verification on and a verbose dump.
    ASSERT_TRUE(qztest::RunProgram({"tshark", "-r", file, "-c", "1", "-o", "mpeg_sect.verify_crc:TRUE", "-V"}, out));
    EXPECT_NE(out.find("[CRC 32 Status: Good]"), std::string::npos) << out;
    EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
    // The texts match the edits: 346,0 is 346.0000 MHz, "64 QAM" is 0x03, "RS(204/188)" is 0x2,
    // "3/4" is 0x3, and the channel 5 is 0x0005.
    for (const char* field :
         {"Transport Stream ID: 0x0401", "Original Network ID: 0x0085", "Frequency: 346.0000 MHz",
          "Symbol Rate: 6.8750 MSymbol/s", "Modulation: 64-QAM (0x03)", "FEC Outer: RS(204/188) (0x2)",
          "FEC Inner: 3/4 convolutional code rate (0x3)", "Service ID: 0x0010", "Visible: 0x1",
          "Logical Channel Number: 0x0005"})
        EXPECT_NE(out.find(field), std::string::npos) << field << "\n" << out;
}

} // namespace
