/*
 * Holds the table of the twelve module types and the page class of each type. It registers a tile
 * maker per table entry with the device view factory. When the factory calls a maker,
 * TTypedModFrame builds one page per channel, falling back to the generic input page for a type
 * without a page maker, and routes each page's lamp callbacks back into the tile by channel.
 */
#include "ModuleTiles.h"

#include "ASI2_PropFrame.h"
#include "ASI_PropFrame.h"
#include "CI_Frame.h"
#include "DVB2S_PropFrame.h"
#include "DVBC_PropFrame.h"
#include "DVBIP_PropFrame.h"
#include "DVBS_PropFrame.h"
#include "DVBS2_PropFrame.h"
#include "DVBT_PropFrame.h"
#include "MPEGAV_PropFrame.h"
#include "MPEGSDI_PropFrame.h"
#include "InModPropBaseFrame.h"
#include "QAM_PropFrame.h"
#include "Remux.h"

#include <map>

namespace {

// Makes the page of one channel of a type.
using TPageMaker = std::unique_ptr<TInputModPropFrame> (*)(const TModFrameArgs& args, const std::string& type,
                                                           int channel);

// Forwards the frame arguments to a page constructor without version texts; only the type string
// and channel come from the tile.
template <class TPage>
std::unique_ptr<TInputModPropFrame> MakePage(const TModFrameArgs& a, const std::string& type, int channel)
{
    return std::make_unique<TPage>(a.Model, type, a.Kind, a.SlotIndex, channel, a.FloatingAllowed, a.TaskbarButton);
}

// The pages that switch controls on or off by the module's versions also receive the tile's version
// texts (those of the module table; "0.0000" for a tile made by a configuration load).
template <class TPage>
[[maybe_unused]] std::unique_ptr<TInputModPropFrame> MakeVersionedPage(const TModFrameArgs& a,
                                                                       const std::string& type, int channel)
{
    // Like MakePage, but the arguments' software and hardware version texts follow the type
    // string.
    return std::make_unique<TPage>(a.Model, type, a.SoftwareVersion, a.HardwareVersion, a.Kind, a.SlotIndex, channel,
                                   a.FloatingAllowed, a.TaskbarButton);
}

// The page class of each type that has its own; every other type gets the generic input page.
const std::map<std::string, TPageMaker>& PageMakers()
{
    // Built once, on the first call. Its keys must equal the Type strings of ModuleTileTypes
    // exactly, or that type silently gets the generic page. QAM and QAM-2 share one page class;
    // the dual tile simply holds two of them.
    static const std::map<std::string, TPageMaker> kPages = {
        {"DVB-S", MakePage<TDVBSPropFrame>},
        {"DVB-2S", MakePage<TDVB2SPropFrame>},
        {"DVB-S2", MakePage<TDVBS2PropFrame>},
        {"DVB-T", MakeVersionedPage<TDVBTPropFrame>},
        {"DVB-C", MakePage<TDVBCPropFrame>},
        {"QAM", MakePage<TQAMPropFrame>},
        {"QAM-2", MakePage<TQAMPropFrame>},
        {"DVB-ASI", MakePage<TASIPropFrame>},
        {"DVB-2ASI", MakePage<TASI2PropFrame>},
        {"DVB-IP", MakePage<TDVBIPPropFrame>},
        {"MPEG-AV", MakeVersionedPage<TMPEGAVPropFrame>},
        {"MPEG-SD", MakeVersionedPage<TMPEGSDIPropFrame>},
    };
    return kPages;
}

} // namespace

// A static local that lasts for the whole program, so the pointers FindModuleTileType returns and
// the references RegisterModuleTiles captures stay valid; Dual decides between one and two pages.
const std::vector<TModuleTileType>& ModuleTileTypes()
{
    static const std::vector<TModuleTileType> kTypes = {
        {"DVB-S", "TDVBSFrame", mkInput, false, "DVB - S", "DVB-S - Modul"},
        {"DVB-2S", "TDVB2SFrame", mkInput, true, "Dual DVB - S", "Dual DVB-S - Modul"},
        {"DVB-S2", "TDVBS2Frame", mkInput, false, "DVB - S2", "DVB-S2 - Modul"},
        {"DVB-T", "TDVBTFrame", mkInput, false, "DVB - T", "DVB-T - Modul"},
        {"DVB-C", "TDVBCFrame", mkInput, false, "DVB - C", "DVB-C - Modul"},
        {"DVB-IP", "TDVBIPFrame", mkInput, false, "DVB - IP", "DVB-IP - Modul"},
        {"DVB-ASI", "TASIFrame", mkInput, false, "DVB - ASI", "DVB-ASI - Modul"},
        {"DVB-2ASI", "TASI2Frame", mkInput, true, "Dual DVB - ASI", "Dual DVB-ASI - Modul"},
        {"MPEG-AV", "TMPEGAVFrame", mkInput, false, "MPEG - AV", "MPEG-AV - Modul"},
        {"MPEG-SD", "TMPEGSDIFrame", mkInput, false, "MPEG - AV (SDI)", "MPEG-AV (SDI) - Modul"},
        {"QAM", "TQAMFrame", mkOutput, false, "QAM", "QAM - Modul"},
        {"QAM-2", "TQAM2Frame", mkOutput, true, "Dual QAM", "Dual QAM - Modul"},
    };
    return kTypes;
}

// A linear search in which the first exact match wins; the table holds no repeated type string.
const TModuleTileType* FindModuleTileType(const std::string& typeString)
{
    for (const TModuleTileType& t : ModuleTileTypes())
        if (typeString == t.Type) return &t;
    return nullptr;
}

TTypedModFrame::TTypedModFrame(const TModFrameArgs& a, const TModuleTileType& type)
    : TInputModFrame(a.Model, a.Kind, a.SlotIndex, a.FloatingAllowed, type.ClassName, type.Dual, type.DevName,
                     type.DevDescr),
      Type(type)
{
    ModuleType = type.Type;
    // Channels count from 1, so a dual type fills PropFrames slots 0 and 1 with channels 1 and 2,
    // and a single type fills only slot 0.
    for (int ch = 1; ch <= (type.Dual ? 2 : 1); ++ch) {
        const auto maker = PageMakers().find(ModuleType);
        auto page = maker != PageMakers().end() ? maker->second(a, ModuleType, ch)
                                                : MakePage<TGenericInputPropFrame>(a, ModuleType, ch);
        // Each page passes its own channel with the state, so both channels' LEDs go through these
        // two handlers.
        page->OnFrontendStatus = [this](int state, int channel) { SetFrontendLED(state, channel); };
        page->OnTSStatus = [this](int state, int channel) { SetTSLED(state, channel); };
        PropFrames[static_cast<size_t>(ch - 1)] = std::move(page);
    }
    UpdateCaptions();
    AfterConstruction();
}

void RegisterModuleTiles(TDeviceViewFactory& factory)
{
    for (const TModuleTileType& t : ModuleTileTypes())
        factory.RegisterModuleFrame(t.Type, [&t](const TModFrameArgs& a) -> std::unique_ptr<ICommonModFrame> {
            return std::make_unique<TTypedModFrame>(a, t);
        });
    // The common-interface tile is not in the type table and is registered separately, after the
    // twelve.
    RegisterCITile(factory);
}
