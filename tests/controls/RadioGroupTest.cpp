// The radio group's two notifications. OnClick follows every change of the checked button, whichever
// way the operator makes it (mouse, keyboard, accessibility tool) and whenever the program assigns
// another item; it stays quiet when nothing changes (the same item again, new texts, a new layout).
// OnChoose follows every choice the operator makes, the checked item chosen again included, and tells
// whether the choice changed the item, so a handler given to both acts once per choice.
// Assistive technology names a group by its own title, not by the group around it.
#include "OperatorInput.h"
#include "RadioGroup.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RadioGroup : ::testing::Test {
    std::unique_ptr<TRadioGroup> group;
    std::vector<int> clicks; // ItemIndex at each OnClick
    std::vector<std::string> events; // both notifications in order: "click 2", "choose 2 changed", "choose 2 again"

    void SetUp() override
    {
        group = std::make_unique<TRadioGroup>();
        group->SetItems({"Netzwerk", "Subnetz", "IP-Bereich", "Broadcast"});
        group->SetItemIndex(0);
        group->OnClick = [this] {
            clicks.push_back(group->ItemIndex());
            events.push_back("click " + std::to_string(group->ItemIndex()));
        };
        group->OnChoose = [this](bool changed) {
            events.push_back("choose " + std::to_string(group->ItemIndex()) + (changed ? " changed" : " again"));
        };
        group->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(group.get()));
    }
    QAbstractButton* Button(int i) const { return group->Buttons()->button(i); }
};

TEST_F(RadioGroup, EveryWayOfPickingRunsOnClickOnceForAChange)
{
    for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::Accessibility,
                              qztest::TPick::AccessiblePress}) {
        SCOPED_TRACE(qztest::PickName(how));
        clicks.clear();
        ASSERT_EQ(qztest::Pick(Button(2), how), "");
        EXPECT_EQ(group->ItemIndex(), 2);
        EXPECT_TRUE(Button(2)->isChecked());
        ASSERT_EQ(qztest::Pick(Button(2), how), ""); // the checked button again: no change
        ASSERT_EQ(qztest::Pick(Button(1), how), "");
        EXPECT_EQ(clicks, (std::vector<int>{2, 1}));
        EXPECT_FALSE(Button(2)->isChecked());
        group->SetItemIndex(0);
    }
}

TEST_F(RadioGroup, TheProgramsChoiceRunsOnClickAndUnchangedOnesDoNot)
{
    group->SetItemIndex(3);
    group->SetItemIndex(3);
    Button(1)->setChecked(true); // a button checked directly
    EXPECT_EQ(group->ItemIndex(), 1);
    group->SetItemIndex(-1);
    EXPECT_EQ(Button(1)->isChecked(), false);
    group->SetItemIndex(7); // beyond the items: none
    EXPECT_EQ(clicks, (std::vector<int>{3, 1, -1}));

    // New texts of the same count (a language switch) and a new layout keep the choice quietly.
    group->SetItemIndex(2);
    clicks.clear();
    group->SetItems({"Network", "Subnet", "IP range", "Broadcast"});
    group->SetColumns(2);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_TRUE(Button(2)->isChecked());
    EXPECT_EQ(Button(2)->text(), "IP range");
    ASSERT_EQ(qztest::Pick(Button(0), qztest::TPick::Accessibility), "");
    EXPECT_EQ(clicks, std::vector<int>{0});
}

// Each choice raises OnChoose once, after OnClick when it changed the item; the same item chosen
// again raises OnChoose alone. The accessible toggle only checks an unchecked button: a change, no choice.
TEST_F(RadioGroup, EveryChoiceRunsOnChooseAlsoForTheCheckedItem)
{
    using V = std::vector<std::string>;
    struct Case {
        qztest::TPick How;
        V Expected;
    };
    const std::vector<Case> cases = {
        {qztest::TPick::Mouse, V{"click 2", "choose 2 changed", "choose 2 again", "click 1", "choose 1 changed"}},
        {qztest::TPick::Keyboard, V{"click 2", "choose 2 changed", "choose 2 again", "click 1", "choose 1 changed"}},
        {qztest::TPick::AccessiblePress,
         V{"click 2", "choose 2 changed", "choose 2 again", "click 1", "choose 1 changed"}},
        {qztest::TPick::Accessibility, V{"click 2", "click 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qztest::PickName(c.How));
        group->SetItemIndex(0);
        events.clear();
        ASSERT_EQ(qztest::Pick(Button(2), c.How), "");
        ASSERT_EQ(qztest::Pick(Button(2), c.How), "");
        ASSERT_EQ(qztest::Pick(Button(1), c.How), "");
        EXPECT_EQ(events, c.Expected);
        EXPECT_EQ(group->ItemIndex(), 1);
    }

    // An arrow key moves the choice to the next button; the program's assignments are no choices.
    group->SetItemIndex(1);
    events.clear();
    Button(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Button(1), Qt::Key_Down);
    EXPECT_EQ(group->ItemIndex(), 2);
    group->SetItemIndex(3);
    group->SetItemIndex(3);
    EXPECT_EQ(events, (V{"click 2", "choose 2 changed", "click 3"}));

    // A change without a click (the accessible toggle) leaves the next click on that item told right:
    // the same item chosen again.
    events.clear();
    ASSERT_EQ(qztest::Pick(Button(0), qztest::TPick::Accessibility), "");
    ASSERT_EQ(qztest::Pick(Button(0), qztest::TPick::Mouse), "");
    EXPECT_EQ(events, (V{"click 0", "choose 0 again"}));
}

// A handler given to both notifications (ActOnEveryChoice) acts exactly once for each choice and each
// change by the program, whichever way the operator chooses.
TEST_F(RadioGroup, AHandlerOnBothActsOncePerChoice)
{
    std::vector<int> acted;
    group->ActOnEveryChoice([&] { acted.push_back(group->ItemIndex()); });
    for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::AccessiblePress}) {
        SCOPED_TRACE(qztest::PickName(how));
        group->SetItemIndex(0);
        acted.clear();
        ASSERT_EQ(qztest::Pick(Button(2), how), "");
        ASSERT_EQ(qztest::Pick(Button(2), how), "");
        ASSERT_EQ(qztest::Pick(Button(3), how), "");
        group->SetItemIndex(1);
        group->SetItemIndex(1);
        EXPECT_EQ(acted, (std::vector<int>{2, 2, 3, 1}));
    }
}

TEST(RadioGroupAccessibility, NamedByItsOwnTitleInsideAnotherGroup)
{
    QGroupBox outer("Ausgang");
    auto* choice = new TRadioGroup(&outer);
    choice->setTitle("&Modulation");
    auto* inner = new QGroupBox("Gateway", &outer);
    QAccessibleInterface* c = QAccessible::queryAccessibleInterface(choice);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(QAccessible::Name), "Modulation");
    EXPECT_EQ(c->role(), QAccessible::Grouping);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(inner)->text(QAccessible::Name), "Gateway");
    choice->setTitle("Stuffing"); // a language switch sets the title
    EXPECT_EQ(c->text(QAccessible::Name), "Stuffing");
    // A checkable group is a check box that can be toggled.
    inner->setCheckable(true);
    inner->setChecked(false);
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(inner);
    EXPECT_EQ(i->role(), QAccessible::CheckBox);
    ASSERT_NE(i->actionInterface(), nullptr);
    i->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(inner->isChecked());
    EXPECT_TRUE(i->state().checked);
}

} // namespace
