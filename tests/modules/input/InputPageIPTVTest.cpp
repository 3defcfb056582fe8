// An input page that needs the device's test output while the device streams IP-TV asks first and, on
// Yes, stops the stream through the base-unit page before it captures.
#include "InputPageFixture.h"
#include "IPEditEx.h"
#include "NumEdit.h"
#include "QZ_PropFrame.h"
#include "RadioGroup.h"

#include <QPushButton>
#include <QSpinBox>

using namespace inputfx;

TEST_F(PageFixture, ACaptureStopsIPTVStreamingThroughTheBasePageOnlyOnYes)
{
    TQZPropFrame qz(model.get(), "QZ-2", false);
    // The destination stays on loopback.
    qz.rgAdressingMode->SetItemIndex(2);
    qz.ieIPAddr->SetText("127.0.0.9");
    qz.nePort->SetValue(5004);
    qz.btnStreamingClick();
    ASSERT_TRUE(model->IsIPTVStreaming());
    TInputModPropFrame* p = Page(0);
    ASSERT_TRUE(p);
    p->ssTSSize->setValue(1);

    answer = mbCancel;
    p->btnGetSampleClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("IP-TV Streaming ist aktiv"), std::string::npos) << messages[0];
    EXPECT_TRUE(model->IsIPTVStreaming());
    EXPECT_NE(p->TSStatus, 1);

    answer = mbYes;
    messages.clear();
    p->btnGetSampleClick();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(model->IsStreaming());
    EXPECT_EQ(qz.btnStreaming->text(), "IP-TV Streaming");
    EXPECT_EQ(p->TSStatus, 1);
}
