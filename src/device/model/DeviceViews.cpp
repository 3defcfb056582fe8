/*
 * Holds the fixed module type table and the registry of tile constructors. ModuleKindOfType and
 * ChannelsOfType look a type string up in the table by exact comparison. The factory maps type
 * strings to registered creators and calls one on demand, giving nullptr where nothing is
 * registered.
 */
#include "DeviceViews.h"

#include <array>
#include <utility>

namespace ModulePageTexts {
std::string strsLayerStatusTimeout = "Timeout!";
std::string strsCmdsNotAllProcessed = "Ein oder mehrere Befehle wurden NICHT verarbeitet!";
} // namespace ModulePageTexts

namespace {
struct TTypeInfo {
    const char* Name;
    int Kind;
    int Channels;
};
constexpr std::array<TTypeInfo, 13> kTypes{{
    {"DVB-S", mkInput, 1},
    {"DVB-2S", mkInput, 2},
    {"DVB-S2", mkInput, 1},
    {"DVB-C", mkInput, 1},
    {"DVB-T", mkInput, 1},
    {"DVB-IP", mkInput, 1},
    {"DVB-ASI", mkInput, 1},
    {"DVB-2ASI", mkInput, 2},
    {"MPEG-AV", mkInput, 1},
    {"MPEG-SD", mkInput, 1},
    {"QZ_CI", mkCI, 1},
    {"QAM", mkOutput, 1},
    {"QAM-2", mkOutput, 2},
}};

const TTypeInfo* FindType(const std::string& s)
{
    for (const auto& t : kTypes)
        if (s == t.Name) return &t;
    return nullptr;
}
} // namespace

int ModuleKindOfType(const std::string& typeString)
{
    const TTypeInfo* t = FindType(typeString);
    // An unknown string gives 0, the value of mkBaseUnit, so a caller cannot tell an unknown type
    // from the base-unit kind by this result alone.
    return t ? t->Kind : 0;
}

int ChannelsOfType(const std::string& typeString)
{
    const TTypeInfo* t = FindType(typeString);
    // An unknown string counts as one channel, the same as any single-channel type.
    return t ? t->Channels : 1;
}

TDeviceViewFactory& TDeviceViewFactory::Global()
{
    static TDeviceViewFactory factory;
    return factory;
}

void TDeviceViewFactory::RegisterModuleFrame(const std::string& typeString, TModFrameCreator creator)
{
    // An empty creator removes the type, so HasModuleFrame turns false for it instead of finding
    // an entry that creates nothing.
    if (creator)
        m_modules[typeString] = std::move(creator);
    else
        m_modules.erase(typeString);
}

void TDeviceViewFactory::Clear()
{
    m_main = nullptr;
    m_modules.clear();
}

std::unique_ptr<IQZFrame> TDeviceViewFactory::CreateMainFrame(const TModFrameArgs& args) const
{
    if (!m_main) return nullptr;
    return m_main(args);
}

std::unique_ptr<ICommonModFrame> TDeviceViewFactory::CreateModuleFrame(const std::string& typeString,
                                                                       const TModFrameArgs& args) const
{
    auto it = m_modules.find(typeString);
    if (it == m_modules.end() || !it->second) return nullptr;
    return it->second(args);
}
