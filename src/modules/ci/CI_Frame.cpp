/*
 * Builds the tile of a CI slot: a grid with the transport stream label and lamp and a CAM name
 * label, added to the tsModul layout. The tile creates the slot's TCIPropFrame as PropFrames[0]
 * and wires the page's two callbacks to SetCAMName and SetTSLED, so reads and loads on the page
 * update the tile. RegisterCITile makes the factory build this tile for "QZ_CI".
 */
#include "CI_Frame.h"

#include "CI_PropFrame.h"
#include "VAV_Controls.h"
#include "lcQtLang.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TCIFrame::TCIFrame(TQZRemux* remux, int kind, int slotIndex, const std::string& /*swVersion*/,
                   const std::string& /*hwVersion*/, bool autoFloat, bool appWindow)
    : TCommonModFrame(remux, kind, slotIndex, autoFloat, "TCIFrame", false, "CI", "CI - Modul")
{
    ModuleType = "QZ_CI";
    auto* panel = new QWidget(tsModul);
    panel->setObjectName("CIPanel");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 8, 8, 4);
    labTS = new QLabel("Transportstrom:", panel);
    labTS->setObjectName("labTS");
    ledTSStatus = new TNMSAlarmLED(panel);
    ledTSStatus->setObjectName("ledTSStatus");
    // -1 is the starting lamp state until the page reports one.
    SetAlarmLEDState(ledTSStatus, -1);
    labCAMName = new QLabel("CAM Name", panel);
    labCAMName->setObjectName("labCAMName");
    labCAMName->setWordWrap(true);
    grid->addWidget(labTS, 0, 0);
    grid->addWidget(ledTSStatus, 0, 1);
    grid->addWidget(labCAMName, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    static_cast<QVBoxLayout*>(tsModul->layout())->addWidget(panel);
    // The CAM name is data, not a text of the language.
    lcLang().Lang().DoNotTranslate.push_back("labCAMName");
    // Clicks are hooked with page number 1, the same number Page() asks GetPage for.
    HookClicks(panel, 1);

    auto page = std::make_unique<TCIPropFrame>(remux, ModuleType, kind, slotIndex, 1, autoFloat, appWindow);
    page->OnCAMName = [this](const std::string& name) { SetCAMName(name); };
    page->OnTSStatus = [this](int state, int channel) { SetTSLED(state, channel); };
    PropFrames[0] = std::move(page);
    UpdateCaptions();
    AfterConstruction();
}

// Converting through c_str shows the name only up to its first zero byte, as the page does.
void TCIFrame::SetCAMName(const std::string& name) { labCAMName->setText(QString::fromLatin1(name.c_str())); }

// The channel the page passes is ignored.
void TCIFrame::SetTSLED(int state, int /*channel*/) { SetAlarmLEDState(ledTSStatus, state); }

// Gives nullptr when page 1 is not a TCIPropFrame.
TCIPropFrame* TCIFrame::Page() const { return dynamic_cast<TCIPropFrame*>(GetPage(1)); }

void RegisterCITile(TDeviceViewFactory& factory)
{
    factory.RegisterModuleFrame("QZ_CI", [](const TModFrameArgs& a) -> std::unique_ptr<ICommonModFrame> {
        // The version arguments are passed on, but the constructor ignores them.
        return std::make_unique<TCIFrame>(a.Model, a.Kind, a.SlotIndex, a.SoftwareVersion, a.HardwareVersion,
                                          a.FloatingAllowed, a.TaskbarButton);
    });
}
