// The routing display: which arrows show, at what height, and which messages come, for the device
// models with fixed routing and for the switch matrix; and the arrow test view.
#include "MainWindowTestSupport.h"

#include "ArrowTest.h"
#include "OperatorInput.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

namespace {

using mwtest::MainFixture;

// One row of the routing table: the device model, the modules to place, the nine matrix bytes, and
// what the window must then show. Only the arrows listed in Heights have their height checked; the
// others are checked just for visibility.
struct RoutingCase {
    const char* Name;
    int Model;
    // Place turns these indices into a SlotIndex relative to the slot group. For example, 4 stays
    // 4, 7 becomes 1, and 10 becomes 0.
    std::vector<std::pair<int, const char*>> Slots; // model slot index 0..10, type
    std::array<uint8_t, 9> Matrix;
    std::set<std::string> Arrows;
    std::vector<std::string> Messages;
    std::map<std::string, int> Heights;
};

// Shared expected message of two rows: the all-zero 6381 row and the 6481 row that wires both
// outputs.
const char* const kQAMErr = "Fehler: QAM Eingang nicht, oder doppelt beschaltet!";

std::vector<RoutingCase> Cases()
{
    // Several rows use the all-zero matrix and still expect arrows. For the fixed-routing models
    // 5172 and 5173, the arrows follow from the placed modules alone.
    const std::array<uint8_t, 9> none{};
    // The demo row is also what the arrow test view starts from, via Cases()[0].
    const std::array<uint8_t, 9> demo{0x00, 0x40, 0x80, 0x80, 0x00, 0x80, 0x40, 0x00, 0x04};
    return {
        {"demo 6481",
         6481,
         {{0, "DVB-S2"}, {1, "DVB-2S"}, {2, "DVB-C"}, {4, "DVB-ASI"}, {6, "QZ_CI"}, {10, "QAM"}},
         demo,
         {"Arrow_1_1", "Arrow_CI_1", "Arrow_2_1", "Arrow_3_1", "Arrow_2_2", "Arrow_5_1a", "Arrow_5_1b",
          "Arrow_Out_MPX", "Arrow_Outa", "Arrow_QAM_1"},
         {},
         {{"Arrow_1_1", 62}, {"Arrow_2_1", 273}, {"Arrow_2_2", 273}}},
        {"5172 without modules 1 and 2", 5172, {{2, "DVB-S"}, {10, "QAM"}}, none, {}, {}, {}},
        {"5173 without modules 1 and 2", 5173, {{10, "QAM-2"}}, none, {}, {}, {}},
        {"5172 fixed",
         5172,
         {{0, "DVB-S"}, {1, "DVB-S"}, {4, "DVB-S"}, {5, "DVB-ASI"}, {6, "QZ_CI"}, {10, "QAM-2"}},
         {0, 0, 0, 0, 0, 0, 0, 0x04, 0},
         {"Arrow_1_1", "Arrow_2_1a", "Arrow_5172_CI_1", "Arrow_5174_CI_2b", "Arrow_5172_CI_2", "Arrow_5174_CI_4b",
          "Arrow_5174_CI_4c", "Arrow_Loopa", "Arrow_Loopb", "Arrow_5174_CI_4d", "Arrow_QAM_1", "Arrow_QAM_2"},
         {},
         {}},
        {"5173 fixed",
         5173,
         {{0, "DVB-S"}, {2, "DVB-S"}, {4, "DVB-S"}, {7, "QZ_CI"}},
         none,
         {"Arrow_1_1a", "Arrow_2_1", "Arrow_5172_CI_1", "Arrow_5174_CI_2b", "Arrow_5174_CI_4c", "Arrow_5173_1_5",
          "Arrow_5173_CI_2a", "Arrow_5173_CI_2b", "Arrow_5173_CI_2c", "Arrow_Outa"},
         {},
         {}},
        {"5174: Loopa follows FlagB even with the loop set",
         5174,
         {{4, "DVB-ASI"}, {5, "DVB-S"}},
         {0, 0, 0, 0, 0, 0, 0x44, 0x04, 0x42},
         {"Arrow_1_1", "Arrow_5174_CI_1a", "Arrow_5174_CI_1b", "Arrow_5174_CI_1c", "Arrow_5174_CI_2a",
          "Arrow_5174_CI_2b", "Arrow_Loopb", "Arrow_3_1", "Arrow_5174_CI_3a", "Arrow_5174_CI_3b", "Arrow_5174_CI_3c",
          "Arrow_5174_CI_4a", "Arrow_5174_CI_4b", "Arrow_5174_CI_4c", "Arrow_5174_CI_4d"},
         {},
         {{"Arrow_1_1", 62}, {"Arrow_3_1", 62}}},
        {"6381 all zero: only the QAM error and QAM arrows", 6381, {{0, "DVB-S"}, {10, "QAM"}}, none,
         {"Arrow_QAM_1"}, {kQAMErr}, {}},
        {"MPX 2 input deactivated shows nothing",
         6481,
         {{0, "DVB-2S"}, {4, "DVB-2S"}},
         {0, 0, 0, 0, 0, 0xC0, 0xC0, 0xC0, 0xC4},
         {},
         {},
         {}},
        {"both outputs: error, loop and output arrows",
         6481,
         {{5, "DVB-ASI"}, {10, "QAM"}},
         {0, 0, 0, 0, 0, 0, 0, 0x04, 0x06},
         {"Arrow_Out_MPX", "Arrow_Loopa", "Arrow_Loopb", "Arrow_Outa", "Arrow_QAM_1"},
         {kQAMErr},
         {}},
        {"double use of MX 2_1 and 2_2",
         6481,
         {{0, "DVB-2S"}, {1, "DVB-2S"}, {4, "DVB-2S"}},
         {0, 0, 0, 0, 0, 0x40, 0x40, 0, 0x04},
         {"Arrow_1_2", "Arrow_2_2"},
         {"Warnung: MX 2_1 kann nicht von Modul 1 (Kanal 2) und Modul 5 benutzt werden!",
          "Warnung: MX 2_2 kann nicht von Modul 2 (Kanal 2) und Modul 5 (Kanal 2) benutzt werden!"},
         {{"Arrow_1_2", 273}}},
        {"double use the other way round, MX 2_3 and 2_4",
         6481,
         {{2, "DVB-2ASI"}, {3, "DVB-2S"}, {5, "DVB-2S"}},
         {0, 0, 0, 0, 0, 0, 0, 0x80, 0x84},
         {"Arrow_6_1a", "Arrow_6_1b", "Arrow_6_1c", "Arrow_6_2a", "Arrow_6_2b", "Arrow_6_2c"},
         {"Warnung: MX 2_3 kann nicht von Modul 3 (Kanal 2) und Modul 6 benutzt werden!",
          "Warnung: MX 2_4 kann nicht von Modul 4 (Kanal 2) und Modul 6 (Kanal 2) benutzt werden!"},
         {}},
        {"an ASI module 6 takes no warning for MX 2_3",
         6481,
         {{2, "DVB-2S"}, {5, "DVB-ASI"}},
         {0, 0, 0, 0, 0, 0, 0, 0x44, 0},
         {"Arrow_3_2", "Arrow_Out_MPX", "Arrow_Loopa", "Arrow_Loopb"},
         {},
         {}},
    };
}

// The window is built once per test. Each table row reuses the same model and replaces its modules
// and matrix through Place.
struct Routing : MainFixture {
    void SetUp() override
    {
        MainFixture::SetUp();
        WriteSettings(false);
        MakeWindow();
    }
    // Rebuilds the model's module set for one row. ClearModules runs first, so modules from the
    // previous row do not stay in slots this row leaves empty.
    void Place(const RoutingCase& c)
    {
        TQZRemux& m = *form->Remux;
        m.ClearModules();
        m.Model = c.Model;
        for (auto [i, type] : c.Slots) {
            TModFrameArgs a;
            a.Model = &m;
            a.Kind = ModuleKindOfType(type);
            // Indices 0..5 are kept as they are, 6..9 drop by 6, and 10 maps to 0. So a QZ_CI at
            // index 6 gets SlotIndex 0, and one at index 7 gets 1.
            a.SlotIndex = i < 6 ? i : i < 10 ? i - 6 : 0;
            m.Modules[static_cast<size_t>(i)] = views.CreateModuleFrame(type, a);
        }
        // The matrix is assigned as a plain field, so each caller runs UpdateRouting itself before
        // checking the arrows.
        m.Matrix = c.Matrix;
    }
};

TEST_F(Routing, Table)
{
    // The rows' Heights use exactly these two values, 62 and 273. Checking them first separates a
    // changed layout from a wrong routing decision.
    EXPECT_EQ(form->ShortHeight(), 62);
    EXPECT_EQ(form->LongHeight(), 273);
    for (const RoutingCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        Place(c);
        // Clearing here means Messages() holds only the dialogs raised by this row's
        // UpdateRouting, not those of earlier rows.
        dialogs.clear();
        form->UpdateRouting();
        EXPECT_EQ(VisibleArrows(), c.Arrows);
        EXPECT_EQ(Messages(), c.Messages);
        for (const auto& [name, h] : c.Heights) EXPECT_EQ(form->Arrow(name)->height(), h) << name;
    }
}

// Both inputs are first routed active, which sets Arrow_1_1 to the short height and Arrow_2_1 to
// the long one. Then both are deactivated through SetMatrix.
TEST_F(Routing, DeactivatedMux1InputKeepsItsHeight)
{
    RoutingCase c{"", 6481, {{0, "DVB-S"}, {1, "DVB-S"}}, {0, 0x40, 0x80, 0, 0, 0, 0, 0, 0x04}, {}, {}, {}};
    Place(c);
    form->UpdateRouting();
    EXPECT_EQ(form->Arrow("Arrow_1_1")->height(), 62);
    EXPECT_EQ(form->Arrow("Arrow_2_1")->height(), 273);
    // Both deactivated: visible at the heights they had; a matrix change redraws at once.
    form->Remux->SetMatrix({0, 0xC0, 0xC0, 0, 0, 0, 0, 0, 0x04});
    EXPECT_EQ(VisibleArrows(), (std::set<std::string>{"Arrow_1_1", "Arrow_2_1"}));
    EXPECT_EQ(form->Arrow("Arrow_1_1")->height(), 62);
    EXPECT_EQ(form->Arrow("Arrow_2_1")->height(), 273);
}

// Starts from the demo row, in which Arrow_5174_CI_4d is hidden and Arrow_Out_MPX is visible. Each
// click below therefore flips a known state.
TEST_F(Routing, ArrowTestViewFollowsAndSetsVisibility)
{
    Place(Cases()[0]);
    form->UpdateRouting();
    TArrowTestForm* view = form->OpenArrowTest();
    EXPECT_EQ(view->size(), QSize(463, 652));
    int boxes = 0;
    // Every arrow definition must have a checkbox labelled with the arrow's name. The box's
    // checked state must mirror whether the arrow is visible in the client panel.
    for (const auto& d : TMainForm::ArrowDefs()) {
        QCheckBox* box = view->Box(d.CheckBox);
        ASSERT_NE(box, nullptr) << d.CheckBox;
        EXPECT_EQ(box->text(), d.Name);
        EXPECT_EQ(box->isChecked(), form->Arrow(d.Name)->isVisibleTo(form->ClientPanel)) << d.Name;
        ++boxes;
    }
    EXPECT_EQ(boxes, 50);
    QTest::mouseClick(view->Box("CheckBox5174CI4d"), Qt::LeftButton);
    EXPECT_TRUE(form->Arrow("Arrow_5174_CI_4d")->isVisibleTo(form->ClientPanel));
    QTest::mouseClick(view->Box("CheckBoxOutMPX"), Qt::LeftButton);
    EXPECT_FALSE(form->Arrow("Arrow_Out_MPX")->isVisibleTo(form->ClientPanel));
    // The keyboard and an accessibility tool toggle the boxes too.
    for (qztest::TPick how : {qztest::TPick::Keyboard, qztest::TPick::Accessibility}) {
        // Pick returns an empty string when it could operate the box. Each input method toggles
        // Arrow_Out_MPX twice, so the arrow ends hidden again before the next method runs.
        ASSERT_EQ(qztest::Pick(view->Box("CheckBoxOutMPX"), how), "");
        EXPECT_TRUE(form->Arrow("Arrow_Out_MPX")->isVisibleTo(form->ClientPanel)) << qztest::PickName(how);
        ASSERT_EQ(qztest::Pick(view->Box("CheckBoxOutMPX"), how), "");
        EXPECT_FALSE(form->Arrow("Arrow_Out_MPX")->isVisibleTo(form->ClientPanel)) << qztest::PickName(how);
    }
    // "Update" takes the arrows' state again after the picture changed.
    form->HideAllArrows();
    EXPECT_TRUE(view->Box("CheckBox1_1")->isChecked());
    QTest::mouseClick(view->findChild<QPushButton*>("btnUpdate"), Qt::LeftButton);
    EXPECT_FALSE(view->Box("CheckBox1_1")->isChecked());
    // The button shows only in debug mode.
    EXPECT_FALSE(form->btnArrowTest->isVisibleTo(form->ClientPanel));
}

TEST_F(Routing, ArrowGeometryOfThePicture)
{
    // These are fixed coordinates in the routing picture, so moving an arrow in the layout breaks
    // this test.
    const TArrow* a = form->Arrow("Arrow_5174_CI_4d");
    EXPECT_EQ(a->geometry(), QRect(736, 200, 25, 65));
    EXPECT_EQ(a->Shape(), atDownUp);
    EXPECT_EQ(a->ArrowSize(), 14);
    EXPECT_EQ(form->Arrow("Arrow_1_1a")->ArrowWidth(), 0);
    // Matches the 50 checkboxes counted in the arrow test view, one per arrow.
    EXPECT_EQ(form->Arrows().size(), 50u);
}

} // namespace
