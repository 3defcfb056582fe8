#pragma once
// The output-table builders: the NIT from the cable delivery entries, and the SDT, PAT, one PMT per
// service and the CAT from the routed services of the remap tree and the tables the input pages
// analysed. No window code: the generator window fills a snapshot of its remap tree and the input
// pages' families, installs the message and check callbacks, and shows the five families afterwards.
//
// Every section is checked against the bytes it serialises to: a length field that would not hold what
// is written, or a section beyond 1021 bytes, is never produced; the builder reports
// "%s: Fehler beim Erzeugen der Section" and returns false with its family empty.
#include "CableNITData.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "RemapperData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Message texts of the builders (UTF-8; German defaults; the generator window replaces them under the
// keys "strs" + name after the prefix).
namespace OutputTables_Texts {
extern std::string sErrCreateSection;  // table name
extern std::string sSrvListTooBig;
extern std::string sNorDigTooBig;
extern std::string sMldgDecServices;
extern std::string sMldgNITFail;
extern std::string sNoChList;
extern std::string sInvalidFrequency;
extern std::string sInvalidSymbolRate;
} // namespace OutputTables_Texts

// One top-level node of the remap tree with its children, in sibling order. The entries belong to the
// remapper and must outlive the build.
struct TRemapTreeNode {
    const TPIDFilterData* Entry = nullptr;
    std::vector<const TPIDFilterData*> Children;
};
using TRemapTreeSnapshot = std::vector<TRemapTreeNode>; // top-level nodes in tree order, hidden ones too

// What one input page (module slot 0..5, channel) analysed, and the encoder options of its tile.
struct TInputTables {
    const TPAT* PAT = nullptr;
    const TPMT* PMT = nullptr;
    const TSDT* SDT = nullptr;
    const TCAT* CAT = nullptr;
    // Encoder inputs ("MPEG-AV", "MPEG-SD"; the page of channel 1): a language descriptor for MPEG audio.
    bool AddLanguageCode = false;
    int LanguageRow = 0; // row of the ISO 639-2 table
    int AudioType = 0;
};

// The generator's settings as the "Allgemein" tab holds them.
struct TOutputTableSettings {
    std::string NetworkName = "NAVO Network"; // UTF-8; the NIT carries it in Windows-1252
    uint16_t NetworkID = 0;
    uint16_t TransportStreamID = 0;
    bool SameVersion = true;
    int32_t Version = 1;
    int32_t NITVersion = 0, SDTVersion = 0, PATVersion = 0, PMTVersion = 0, CATVersion = 0;
    bool AddNitLink = true;
    bool AddServiceLists = false;
    bool AddNorDigLCDs = false;
    bool NorDigV1 = true; // false: version 2 with channel lists
};

class TOutputTables {
public:
    TOutputTables();
    TOutputTables(const TOutputTables&) = delete;
    TOutputTables& operator=(const TOutputTables&) = delete;

    TOutputTableSettings Settings;
    const std::vector<std::unique_ptr<TCableDescrData>>* CableDescriptors = nullptr;
    const TChannelLists* ChannelLists = nullptr;
    TRemapTreeSnapshot Tree;
    std::map<std::pair<int, int>, TInputTables> Inputs; // by (module slot, channel)
    bool HaveDevice = true;                            // the SDT, PAT, PMT and CAT need the device model

    // The owner's PID check: the number of conflicts (it reports them itself). Unassigned: no builder runs.
    std::function<int()> OnCheckPIDs;
    // An error box with a Cancel button; a question with Yes and Cancel (true = Yes).
    std::function<void(const std::string& text)> OnError;
    std::function<bool(const std::string& text)> OnConfirm;
    // The family's view shows it again: 0 NIT, 1 SDT, 2 PAT, 3 PMT, 4 CAT.
    std::function<void(int family)> OnShowTable;

    TNIT NIT;
    TSDT SDT;
    TPAT PAT;
    TPMT PMT;
    TCAT CAT;

    // All five builders, always all of them; true when every one succeeded.
    bool MakeTables();
    bool BuildNIT();
    bool BuildSDT();
    bool BuildPAT();
    bool BuildPMT();
    bool BuildCAT();

    // The first child of the node of that type (PIDKind) whose effective PID is pid (0xFFFF: any).
    static const TPIDFilterData* FindChildEntry(uint8_t kind, const TRemapTreeNode* node, uint16_t pid);
    // The decimal digits of Round(value x 10000) read as hexadecimal digits (BCD), cut to digits.
    static uint32_t ToBCD(double value, int digits);
    // The ranges the cable delivery descriptor's BCD fields hold without losing digits: a frequency of
    // 0..9999,9999 MHz (8 digits of 100 Hz) and a symbol rate of 0..999,9999 Msymbol/s (7 digits of
    // 100 symbol/s), both after rounding to the fourth decimal.
    static bool FrequencyFits(double mhz);
    static bool SymbolRateFits(double msymbols);

private:
    bool CheckPIDs() const;
    int32_t VersionOf(int32_t own) const;
    const TInputTables* InputOf(const TPIDFilterData* e) const;
    bool IsOutputService(const TPIDFilterData* e) const;
    uint16_t ProgramNumberOf(const TRemapTreeNode& n) const;
    uint16_t PMTPIDOf(const TRemapTreeNode& n) const;
    void Error(const std::string& text) const;
    void Show(int family) const;
    bool SectionError(TSITable& family, const char* name) const;
    // Copies the descriptors of one loop: kept CA descriptors first (CA_PID remapped), then the others.
    bool CopyDescriptorLoop(const TRemapTreeNode& n, const TBasicDescriptorArray& from, TBasicDescriptorArray& to,
                            TDescriptorContext& ctx) const;
};

// Every section of the five families (PAT, CAT, NIT, SDT, then the PMTs) cut into transport packets,
// one continuity counter per PID starting at 0; the number of packets.
size_t PacketizeOutputTables(const TOutputTables& tables, std::vector<std::string>& packets);

// The operator's service names with "[0x" hex digits "]" escapes turned into the character of the
// number's low 8 bits. A "[0x" without a later "]" keeps the rest as it stands; an escape whose digits
// are no hexadecimal number stays as it stands.
std::string UnescapeHexCodes(const std::string& text);
