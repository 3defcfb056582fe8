#pragma once
// Helpers of the PSI/SI layer. Stateless routines on packets, sections and pages: the packet and section
// header readers, the CRC-32 of the sections, cutting a section into packets, descriptor copies, family
// checks and the raw table-page file. Value-to-text lookups for packet, table and descriptor identities,
// the identifier registries, service and stream types, language and country codes and the one-bit flags
// of SDT and section headers: fixed English display texts (never translated), UTF-8; every lookup is a
// pure function that takes the coded value and returns the text; none fails.
//
// Packets are 8-bit strings; only strings of exactly 188 bytes count as packets. PID and Ext
// arguments of 0xFFFF mean "any". Every routine answers a string of another length, or a packet
// without what it looks for, with its "none" value and never reads outside the packet.
#include "DVB_Globals.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TSITable;

// ---- Packet header
bool IsPUSI(const std::string& packet, uint16_t pid);
int GetAdaptationFieldSize(const std::string& packet);
int GetPointerField(const std::string& packet);
int GetPayloadSkip(const std::string& packet);
int GetContinuityCounter(const std::string& packet); // 255 for a string that is not a packet

// ---- Section header in a unit-start packet
// 1-based position X of the section start (table_id at 0-based X - 1); with Ext given, that of the PMT
// section whose program_number is Ext. -1 when none; asked for a programme in a packet whose first
// section is no PMT section, it shows the plain debug message first.
int GetSectionStartIdx(const std::string& packet, uint16_t ext);
bool IsSectionOf(const std::string& packet, uint16_t pid, uint8_t tableId, uint16_t ext);
int GetSectionNumber(const std::string& packet, uint16_t ext);
int GetLastSectionNumber(const std::string& packet, uint16_t ext);
int GetSectionLength(const std::string& packet, uint16_t ext); // -1 also above 1021
int GetSectionPacketCount(const std::string& packet, uint16_t ext);
uint16_t GetTableExtension(uint8_t kind, const std::string& packet, uint16_t ext);
uint16_t GetSectionExtension(const std::string& packet, uint16_t ext);
uint16_t GetSDTTransportStreamId(const std::string& packet);

// ---- CRC-32 of ISO/IEC 13818-1 Annex A over bytes[0..high]; every caller starts with 0xFFFFFFFF.
uint32_t Crc32Mpeg2(const uint8_t* bytes, int high, uint32_t start);
inline uint32_t Crc32Mpeg2(const TDynByteArray& bytes, int high, uint32_t start)
{
    return Crc32Mpeg2(bytes.data(), high < static_cast<int>(bytes.size()) ? high : static_cast<int>(bytes.size()) - 1,
                      start);
}
// The byte-at-a-time version over the same table (kept as the reference of the fast one).
uint32_t Crc32Mpeg2Bytewise(const uint8_t* bytes, int high, uint32_t start);

// ---- Packetising: cuts bytes (pointer_field first) into packets of the sub-table's PID, appends them
// to list and returns the continuity counter of the last packet made (cc unchanged when none).
uint8_t PacketizeSection(const TBasicTable* table, const TDynByteArray& bytes, uint8_t cc,
                         std::vector<std::string>* list);

// ---- Descriptor copies and family checks
// A copy made through GetData and the factory (so through the tag table and the specifier in force).
bool CloneDescriptor(TDescriptorContext& ctx, const TBasicDescriptor* source,
                     std::unique_ptr<TBasicDescriptor>& target);
// True when two sub-tables of the family have the same PID.
bool HasDuplicatePID(const TSITable* family);

// ---- Checks on decoded families (walks in sub-table, section and loop order; empty places count
// nothing). A nil family gives false, Count 0, empty Idents or 0.
class TPAT;
class TPMT;
// The PMT identities a PAT announces: (PID, 0x02, program_number) for every entry of sub-table 0
// whose PID is not the network PID 0x0010.
void GetPMTIdents(const TPAT* family, TTableIdentArr& idents);
// PCR_PID of section 0 of the first sub-table with that PID and programme number; 0 when none.
uint16_t GetPCRPID(const TPMT* family, uint16_t pid, uint16_t programNumber);
// Elementary stream entries with that elementary_PID; true when more than one.
bool CountESPIDUse(const TPMT* family, uint16_t pid, int& count);
// CA descriptors (programme and stream loops) with that CA system / CA PID; true when more than one.
bool CountCASystemUse(const TPMT* family, uint16_t caSystemId, int& count);
bool CountCAPIDUse(const TPMT* family, uint16_t caPid, int& count);
// Sections whose PCR_PID equals pid; true when more than one.
bool CountPCRPIDUse(const TPMT* family, uint16_t pid, int& count);
// Drops a leading "0x", or else "$", and reads the rest as a whole decimal number (optional sign);
// 0 when that fails. The field view reads BCD fields shown as hexadecimal text back this way.
int32_t ParseNumber(const std::string& text);

// ---- Value-to-text lookups of descriptor fields. Fixed English texts, "?" for a value without a
// text. Fields narrower than the argument use only their low bits where noted.
// Delivery systems
std::string WestEastFlagToText(uint8_t v);
std::string PolarizationToText(uint8_t v);
std::string ModulationSystemToText(uint8_t v); // lowest bit
std::string S2ModulationTypeToText(uint8_t v); // low two bits
std::string RollOffToText(uint8_t v);          // low two bits
std::string CableModulationToText(uint8_t v);
std::string FECOuterToText(uint8_t v);
std::string FECInnerToText(uint8_t v);
std::string BandwidthToText(uint8_t v);
std::string PriorityToText(uint8_t v); // lowest bit
std::string ConstellationToText(uint8_t v);
std::string HierarchyInfoToText(uint8_t v);
std::string CodeRateToText(uint8_t v);
std::string GuardIntervalToText(uint8_t v);
std::string TransmissionModeToText(uint8_t v);
std::string CodingTypeToText(uint32_t v);
// Reverse lookups of the NIT editor: the first code whose text matches exactly, else 255.
uint8_t TextToCableModulation(const std::string& text);
uint8_t TextToFECOuter(const std::string& text);
uint8_t TextToFECInner(const std::string& text);
// A 16-bit ID as the NIT editor takes it: "0x" or "$" followed by hexadecimal digits, else a decimal
// number (optional leading blanks and sign). The value when it is 1..65535, else -1 (0, an empty or
// malformed text, anything out of range).
int32_t ParseHexWord(const std::string& text);
// Hierarchy, component and content descriptors
std::string HierarchyTypeToText(uint8_t v);
std::string StreamContentToText(uint8_t v);
std::string ComponentTypeToText(uint8_t streamContent, uint8_t componentType);
std::string ContentNibble1ToText(uint8_t v);
std::string ContentNibblesToText(uint8_t level1, uint8_t level2);
// Other descriptor fields
std::string ParentalRatingToText(uint8_t v);
std::string VBIDataServiceIdToText(uint8_t v);
std::string TeletextTypeToText(uint8_t v);
std::string AudioTypeToText(uint8_t v);
std::string LinkageTypeToText(uint8_t v);
std::string HandOverTypeToText(uint8_t v);
std::string OriginTypeToText(uint8_t v);
std::string AnnouncementTypeToText(uint8_t v);
std::string ReferenceTypeToText(uint8_t v);
std::string HorizontalCellCountToText(uint8_t v);
std::string VerticalCellCountToText(uint8_t v);
std::string CellPresentationInfoToText(uint8_t v);
std::string CellLinkageInfoToText(uint8_t v);
std::string SBSizeToText(uint8_t v);
std::string ApplicationTypeToText(uint16_t v);
std::string FormatIdToText(uint8_t v);
std::string AssociationTagUseToText(uint16_t v);
std::string AspectRatioToText(uint8_t v);     // low four bits
std::string FrameRateToText(uint8_t v);       // low four bits
std::string ChromaFormatToText(uint8_t v);    // low two bits
std::string VideoAlignmentTypeToText(uint8_t v);
std::string AudioAlignmentTypeToText(uint8_t v);
std::string ScramblingModeToText(uint8_t v);
// Alignment by stream kind: 1 video, 2 audio, 0 both joined with " | ", other kinds "?".
std::string AlignmentTypeToText(uint8_t alignment, uint8_t kind);
// Bit masks: the names of the set bits, lowest first, joined with " / "; no bit set gives "".
std::string AnnouncementSupportToText(uint16_t v);
std::string AncillaryDataIdToText(uint8_t v);
std::string AdaptationFieldDataIdToText(uint8_t v);
// The 6-bit sb_leak_rate as a rate with " Mbit/s" (decimal comma); 64 and up give "?".
std::string SBLeakRateToText(uint8_t v);

// ---- Raw table-page file
void RenumberContinuityCounters(std::vector<std::string>& packets);
std::string PageExtKeyName(const TTableIdent& ident);
// The section name of a page.
std::string PageSectionName(const TTableIdent& ident);
// Pairs of hexadecimal digits (blanks ignored) to bytes; false (and empty bytes) for a character
// that is no hexadecimal digit.
bool HexLineToBytes(const std::string& text, std::string& bytes);
std::string BytesToHexLine(const std::string& bytes);
// Writes one page; false when the page has more than 256 packets (nothing is written then) or the
// file cannot be written.
bool SavePageToFile(const std::string& fileName, const TTableIdent& ident, const std::vector<std::string>& packets,
                    bool deleteFirst);
void LoadPagesFromFile(const std::string& fileName, TRPageInfoArr& pages, uint8_t kind);
int ReadPMTIdentsFromFile(TTableIdentArr& idents, const std::string& fileName);
bool GetPageIdent(int index, int pmtCount, const TTableIdentArr& pmtIdents, uint8_t kind, TTableIdent& ident);
int CountPagePackets(const std::string& fileName, const TTableIdent& ident);
void LoadPageFromFile(const TTableIdent& ident, int packetCount, TRPageInfoArr& pages, const std::string& fileName);

// ---- Value-to-text lookups

// Short and long name of the table carried on a reserved PID; "?" for every other PID.
std::string PIDToTableShortName(uint16_t pid);
std::string PIDToTableName(uint16_t pid);

// Short and long name of the section of a table_id.
std::string TableIdToSectionShortName(uint8_t tableId);
std::string TableIdToSectionName(uint8_t tableId);

// Name of a descriptor tag; the private data specifier only matters for tags 0x83 and 0x87.
std::string DescriptorTagToName(uint8_t tag, uint32_t privateDataSpecifier);

// Registry excerpts. Unlisted identifiers give "" (networks, CA systems, bouquets) or "?" (specifiers).
std::string OriginalNetworkIdToText(uint16_t originalNetworkId);
std::string PrivateDataSpecifierToText(uint32_t privateDataSpecifier);
std::string CASystemIdToText(uint16_t caSystemId);
std::string BouquetIdToText(uint16_t bouquetId);

// Service type of the service descriptor; stream type of the PMT and its kind ("Video", "Audio", "Data").
std::string ServiceTypeToText(uint8_t serviceType);
std::string StreamTypeToText(uint8_t streamType);
std::string StreamTypeToKind(uint8_t streamType);

// running_status (3 bits; larger values give "?").
std::string RunningStatusToText(uint32_t runningStatus);

// One-bit flags: 0 and 1 have a text, any other value gives "?".
std::string CurrentNextToText(uint32_t currentNext);
std::string EITScheduleFlagToText(uint32_t flag);
std::string EITPresentFollowingFlagToText(uint32_t flag);
std::string FreeCAModeToText(uint32_t freeCAMode);

// Three-letter codes in the low 24 bits (first character in bits 23-16). 0 gives ""; any other code
// gives exactly three characters, each byte one character (a zero byte included; bytes from 0x80 up
// are read as Windows-1252 and come out as UTF-8).
std::string LanguageCodeToText(uint32_t code);
std::string CountryCodeToText(uint32_t code);

// ---- DVB text: names whose first byte may select a character table. Decoded for display only (the
// bytes themselves are what is stored and written back): a text without selector with the system code
// page (Windows-1252); after a selector, the ISO 8859 parts that CharTableName names through iconv
// (a byte the part leaves undefined gives U+FFFD), 0x11 and 0x14 as big-endian 16-bit units, 0x15 as
// UTF-8 (an invalid sequence gives U+FFFD), any other selector the rest with the system code page. The
// selector (three bytes for 0x10) is never part of the decoded text.
// The first byte when it is below 0x20; -1 for an empty text or a first byte of 0x20 or more.
int32_t GetCharTableCode(const std::string& text);
// The name of the table the first byte selects; "" when it selects none with a name.
std::string CharTableName(const std::string& text);
// The decoded text; false (and an empty result) for an empty input.
bool DvbTextToWide(const std::string& text, std::u16string& wide);
char16_t Iso8859_5ToWideChar(uint8_t b);
char16_t Iso8859_9ToWideChar(uint8_t b);
std::u16string Iso8859_5ToWide(const std::string& text);
std::u16string Iso8859_9ToWide(const std::string& text);
// Big-endian 16-bit units; empty for an odd byte count.
std::u16string Ucs2BEToWide(const std::string& text);
char16_t MakeUcs2Char(uint8_t high, uint8_t low);
