// The radio group's OnClick: it follows every change of the checked button, whichever way the
// operator makes it (mouse, keyboard, accessibility tool) and whenever the program assigns another
// item; it stays quiet when nothing changes (the same item again, new texts, a new layout). Assistive
// technology names a group by its own title, not by the group around it.
#include "OperatorInput.h"
#include "RadioGroup.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct RadioGroup : ::testing::Test {
    std::unique_ptr<TRadioGroup> group;
    std::vector<int> clicks; // ItemIndex at each OnClick

    void SetUp() override
    {
        group = std::make_unique<TRadioGroup>();
        group->SetItems({"Netzwerk", "Subnetz", "IP-Bereich", "Broadcast"});
        group->SetItemIndex(0);
        group->OnClick = [this] { clicks.push_back(group->ItemIndex()); };
        group->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(group.get()));
    }
    QAbstractButton* Button(int i) const { return group->Buttons()->button(i); }
};

TEST_F(RadioGroup, EveryWayOfPickingRunsOnClickOnceForAChange)
{
    for (qztest::TPick how : {qztest::TPick::Mouse, qztest::TPick::Keyboard, qztest::TPick::Accessibility}) {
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
