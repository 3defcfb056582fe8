// The library units' message texts are registered under their translation keys, so the language module
// can switch them with the active language.
#include "LibraryTexts.h"
#include "Layer_UDPIPBase.h"
#include "NAVO_CoreLib.h"

#include <gtest/gtest.h>
#include <map>

TEST(LibraryTextsWiring, DeviceAndCoreTextsAreRegisteredWithTheirVariables)
{
    std::map<std::string, std::string*> seen;
    ForEachLibraryText([&](const TLibraryTextEntry& e) { seen[e.Key] = e.Var; });
    const std::map<std::string, std::string*> expected = {
        {"strLayer_UDPIPBase_sPacketTooBig", &Layer_UDPIPBase_Texts::sPacketTooBig},
        {"strLayer_UDPIPBase_sUdpIpSettings", &Layer_UDPIPBase_Texts::sUdpIpSettings},
        {"strNAVO_CoreLib_sNoVerInfo", &NAVO_CoreLib_Texts::sNoVerInfo},
        {"strNAVO_CoreLib_sProdVer", &NAVO_CoreLib_Texts::sProdVer},
        {"strNAVO_CoreLib_sInfinite", &NAVO_CoreLib_Texts::sInfinite},
        {"strNAVO_CoreLib_sNotANumber", &NAVO_CoreLib_Texts::sNotANumber},
    };
    for (const auto& [key, var] : expected) {
        ASSERT_TRUE(seen.count(key)) << key;
        EXPECT_EQ(seen[key], var) << key;
    }
    EXPECT_EQ(LibraryTextDefault("strLayer_UDPIPBase_sPacketTooBig"), "ACHTUNG: Paket evt. zu groß (%d Bytes)");
    EXPECT_EQ(seen.count("strNAVO_CoreLib_sCopyright"), 0u); // the copyright label is never translated
}
