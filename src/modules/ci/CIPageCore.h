#pragma once
// What the common-interface page knows without windows: the registers it reads and writes, the CAM's
// service list in batches, the services to descramble (register 0x1600), the decoding status of each
// of them, the CA system ids, the PID filter list with the text of a PID cell, and its fields of the
// configuration block (the four trees through the tree stream) with the checks a loaded value must pass.
// No Qt.
#include "ModPageCore.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

namespace CIPageCore {

constexpr int MaxSelected = 12;  // services the CAM descrambles at once
constexpr int BatchSize = 16;    // CAM list entries per transaction
constexpr int MaxServices = 256; // entries 0x1500..0x15FF
constexpr int PIDEntries = 48;   // PID filter entries, 12 per register
constexpr int PIDRows = 24;      // two entries per row
constexpr int MaxCARows = 12;    // 48 ids, four per row
constexpr uint16_t MaxPID = 0x1FFF;

// One service of the CAM's list.
struct TServiceInfo {
    uint8_t EntryNo = 0; // 1-based position in the CAM's list; 0 in tree nodes
    uint16_t ServiceID = 0;
    std::string Name; // 12 characters as the CAM gives them
    bool CAFlag = false;
    int32_t ServiceType = 0; // 1 television, 2 radio, else data
    bool Selected = false;
    bool operator==(const TServiceInfo&) const = default;
};

// A row of the status tree.
struct TStatusRow {
    uint16_t ServiceID = 0;
    bool DecodingOK = false;
    int32_t ErrorSeconds = 0;
    int32_t WatchdogEvents = 0;
    bool operator==(const TStatusRow&) const = default;
};

// A row of the CA system id tree: four ids, 0 = empty cell.
struct TCARow {
    std::array<uint16_t, 4> IDs{};
    bool operator==(const TCARow&) const = default;
};

// A row of the PID filter tree: two entries with their numbers; PID 0 = empty.
struct TPIDRow {
    int32_t EntryA = 0, EntryB = 0;
    uint16_t PIDA = 0, PIDB = 0;
    bool operator==(const TPIDRow&) const = default;
};

// The twelve ids of register 0x1600 (0 = empty slot).
using TIdList = std::array<uint16_t, MaxSelected>;

// ---- Reads

// 0x000, 0x001, 0x004, 0x1700, 0x010.
ModPageCore::TCommandList ReadCommands();
// The sixteen reads of the CAM list from entry offset `first` (0x1500 + first ..).
ModPageCore::TCommandList CAMBatchCommands(int first);
// Appends the services of one batch's answers (entry offset `first`) to `list`. Returns true when the
// list ended in this batch: an entry of 16 zero bytes, or an entry that is not 16 bytes long (nothing
// is read past an answer's end).
bool DecodeCAMBatch(const std::vector<std::string>& answers, int first, std::vector<TServiceInfo>& list);
// The ids of a 0x1600 answer of exactly 24 bytes; nothing for another length.
std::optional<TIdList> DecodeIdList(const std::string& answer);
// The 24 bytes written to 0x1600: the ids high byte first, padded with zero bytes or cut to 24 bytes.
std::string SelectedIdsBytes(const std::vector<uint16_t>& ids);
// The status rows of a 0x1A00 answer of exactly 24 bytes: pair k belongs to the k-th id of register
// 0x1600 (`ids`, as last read from or written to it); empty id slots give no row. Another length: no
// rows.
std::vector<TStatusRow> DecodeStatus(const std::string& answer, const TIdList& ids);
// The CA ids of the four answers of 0x1800..0x1803 in rows of four; an answer of another length than 24
// bytes is passed over; the first id 0 ends the list.
std::vector<TCARow> DecodeCAIDs(const std::vector<std::string>& answers);

// The PID filter of the four answers of 0x1900..0x1903: six rows per answer of 24 bytes (entries
// 12i + 2r - 1 and 12i + 2r), and the filtering choice taken from the first answer's first PID (1 when
// it is not 0, else 0; nothing when the first answer has another length).
struct TPIDFilter {
    std::vector<TPIDRow> Rows;
    std::optional<int> Filtering;
};
TPIDFilter DecodePIDFilter(const std::vector<std::string>& answers);

// ---- Writes

// The 96 bytes of 0x1900..0x1903: every PID placed by its entry number. No rows: 96 zero bytes. Nothing
// when an entry of 1..48 is missing, numbered twice or a number lies outside 1..48 (the list is not
// whole, so the write would move PIDs to other entries).
std::optional<std::string> PIDFilterBytes(const std::vector<TPIDRow>& rows);
// The four writes of the PID filter bytes.
ModPageCore::TCommandList PIDFilterCommands(const std::string& bytes96);

// A PID cell's text: "0x" followed by hexadecimal digits, or decimal digits; -1 unless it parses whole
// and lies in 0..0x1FFF.
int ParsePIDText(const std::string& text);

// ---- Texts of the trees

// "0x%4.4x (%d)" of a service id.
std::string ServiceIdText(uint16_t id);
// "0x%4.4x" of a CA id or PID; "" for 0.
std::string HexCellText(uint16_t value);

// ---- Configuration block, after the base block

struct TBlock {
    std::string Serial;
    std::string CAMName;
    int32_t ModuleStatus = -1;
    int32_t Filtering = 0; // item of the filtering choice (-1 none, 0 all PIDs, 1 only the listed)
    std::vector<TServiceInfo> Services;
    std::vector<TStatusRow> Status;
    std::vector<TCARow> CARows;
    std::vector<TPIDRow> PIDRows;
    bool operator==(const TBlock&) const = default;
};
// Reads the fields whole; false on a short or damaged block (a tree stream with children or a user
// chunk of another size), more trees rows than the module has (256 services, 12 status rows, 12 CA
// rows, 24 PID rows), more than 12 selected services, a PID past 0x1FFF, an entry number outside
// 0..48, a status that is no byte (nor -1) or a choice that is no item.
bool ReadBlock(TStream* stream, TBlock& block);
bool WriteBlock(TStream* stream, const TBlock& block);

// The tree-stream user chunk of each record (little-endian, field by field) and back; the readers
// refuse a chunk of another size.
std::string ServiceChunk(const TServiceInfo& s);
bool ServiceOfChunk(const std::string& chunk, TServiceInfo& s);
std::string StatusChunk(const TStatusRow& r);
bool StatusOfChunk(const std::string& chunk, TStatusRow& r);
std::string CAChunk(const TCARow& r);
bool CAOfChunk(const std::string& chunk, TCARow& r);
std::string PIDChunk(const TPIDRow& r);
bool PIDOfChunk(const std::string& chunk, TPIDRow& r);

} // namespace CIPageCore
