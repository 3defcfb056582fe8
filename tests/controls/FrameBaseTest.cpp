// The frame base: the Execute contract (hide, dock, float, modal), the close-box notification, the
// failing SetOriginalSize, and freeing frames that are docked or floating.
#include "Frame_Base.h"
#include "lcComp.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SizedFrame : public TCommonFrame {
public:
    explicit SizedFrame(bool autoFloat = false, bool appWindow = false) : TCommonFrame(autoFloat, appWindow)
    {
        AfterConstruction();
    }
    void SetOriginalSize() override { resize(200, 120); }
};

// A frame of the base class alone: its SetOriginalSize is the abstract one.
class BareFrame : public TCommonFrame {
public:
    BareFrame() : TCommonFrame(false, false) {}
};

struct FrameFixture : ::testing::Test {
    std::vector<std::string> messages;
    int exits = 0;
    void SetUp() override
    {
        SetMessageDialogHook([this](const TlcMessageDialogInfo& info) {
            messages.push_back(info.Message);
            return mbOK;
        });
    }
    void TearDown() override
    {
        SetMessageDialogHook(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Watch(TCommonFrame& f)
    {
        f.OnExit = [this](TCommonFrame*) { ++exits; };
    }
};

TEST_F(FrameFixture, NewFrameIsHiddenInItsHostNotFloating)
{
    SizedFrame f;
    ASSERT_NE(f.Host(), nullptr);
    EXPECT_EQ(f.parentWidget(), f.Host());
    EXPECT_FALSE(f.Floating());
    EXPECT_FALSE(f.Host()->isVisible());
    EXPECT_EQ(f.Host()->windowTitle(), "NAVO Frame");
    EXPECT_EQ(f.DockParent(), nullptr);
}

TEST_F(FrameFixture, ExecuteContract)
{
    QWidget panel;
    panel.resize(300, 200);
    panel.show();

    // Show false on a docked frame: hidden, -1, no OnExit.
    SizedFrame docked;
    Watch(docked);
    EXPECT_EQ(docked.Execute(true, false, false, &panel), 0);
    EXPECT_FALSE(docked.Floating());
    EXPECT_EQ(docked.Host()->parentWidget(), &panel);
    EXPECT_EQ(docked.DockParent(), &panel);
    EXPECT_TRUE(docked.Host()->isVisible());
    EXPECT_EQ(docked.Host()->geometry(), panel.contentsRect()); // fills the panel
    panel.resize(320, 240);
    EXPECT_EQ(docked.Host()->geometry(), panel.contentsRect());
    EXPECT_EQ(docked.Execute(false, true, true, nullptr), -1);
    EXPECT_FALSE(docked.Host()->isVisible());
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(docked.Host()->parentWidget() == &panel); // nothing else happened

    // Modal with Float false and a panel: docks, no modal loop, 0.
    EXPECT_EQ(docked.Execute(true, true, false, &panel), 0);
    EXPECT_FALSE(docked.Floating());

    // Float true: top-level, design size, shown; DockParent kept.
    EXPECT_EQ(docked.Execute(true, false, true, nullptr), 0);
    EXPECT_TRUE(docked.Floating());
    EXPECT_TRUE(docked.Host()->isWindow());
    EXPECT_EQ(docked.Host()->size(), QSize(200, 120));
    EXPECT_EQ(docked.DockParent(), &panel);
    EXPECT_TRUE(docked.Host()->isVisible());

    // Show false on a floating frame: hidden and OnExit.
    EXPECT_EQ(docked.Execute(false, false, false, nullptr), -1);
    EXPECT_EQ(exits, 1);

    // Float false without a parent: floats, shown non-modally even with Modal; DockParent cleared.
    SizedFrame loose;
    EXPECT_EQ(loose.Execute(true, true, false, nullptr), 0);
    EXPECT_TRUE(loose.Floating());
    EXPECT_TRUE(loose.Host()->isVisible());
    EXPECT_EQ(loose.DockParent(), nullptr);

    // DockInto(nullptr) floats and answers -1.
    SizedFrame f3;
    EXPECT_EQ(f3.DockInto(nullptr), -1);
    EXPECT_TRUE(f3.Floating());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FrameFixture, ModalFloatingReturnsTheHostsResult)
{
    SizedFrame f;
    for (int want : {1, 2}) {
        QTimer::singleShot(20, [&] {
            ASSERT_TRUE(f.Host()->InModalLoop());
            if (want == 1)
                f.Host()->SetModalResult(1);
            else
                f.Host()->close(); // the close box: Cancel
        });
        EXPECT_EQ(f.Execute(true, true, true, nullptr), want);
        EXPECT_FALSE(f.Host()->isVisible());
    }
}

TEST_F(FrameFixture, CloseBoxNotifiesOwnerOnlyWhenFloating)
{
    SizedFrame f(true);
    Watch(f);
    f.ShowFrame();
    f.Host()->close();
    EXPECT_FALSE(f.Host()->isVisible());
    EXPECT_EQ(exits, 1);
    // Minimising is no close: nothing fires.
    f.ShowFrame();
    f.Host()->showMinimized();
    EXPECT_EQ(exits, 1);
    // Floating again restores the minimised window.
    f.Execute(true, false, true, nullptr);
    EXPECT_FALSE(f.Host()->isMinimized());
}

TEST_F(FrameFixture, AbstractSetOriginalSizeIsReportedAndTheFrameStillFloats)
{
    BareFrame f;
    const QSize before = f.size();
    EXPECT_EQ(f.Float(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Abstract Error -> CommonFrame.SetOriginalSize");
    EXPECT_TRUE(f.Floating());
    EXPECT_EQ(f.size(), before);
}

TEST_F(FrameFixture, AppWindowDecidesTheTransientParent)
{
    QWidget main;
    TFrameForm::SetTransientParent(&main);
    {
        SizedFrame transient(true, false);
        SizedFrame own(true, true);
        EXPECT_EQ(transient.Host()->parentWidget(), &main);
        EXPECT_TRUE(transient.Host()->isWindow());
        EXPECT_EQ(own.Host()->parentWidget(), nullptr);
        EXPECT_TRUE(own.Host()->AppWindow);
    }
    TFrameForm::SetTransientParent(nullptr);
}

TEST_F(FrameFixture, FreeingDockedAndFloatingFramesIsClean)
{
    auto panel = std::make_unique<QWidget>();
    panel->show();
    auto docked = std::make_unique<SizedFrame>();
    auto floating = std::make_unique<SizedFrame>(true);
    docked->Execute(true, false, false, panel.get());
    floating->Execute(true, false, true, nullptr);
    docked.reset();
    floating.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : panel->findChildren<QWidget*>()) EXPECT_EQ(dynamic_cast<TFrameForm*>(w), nullptr);
    // The panel can be resized after the frame went (its filter is gone).
    panel->resize(50, 50);
}

} // namespace
