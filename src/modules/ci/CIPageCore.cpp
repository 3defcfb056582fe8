/*
 * Turns the raw answers of the common-interface registers into service, status, CA id and PID
 * filter records, turns records back into register bytes, and stores the records in the
 * configuration block. The command builders give register lists that the page runs, and the
 * decoders take the answers in the same request order. Each decoder checks an answer's length
 * before reading its 16-bit fields, which are read high byte first. The chunk functions pack one
 * record per tree node, and their readers refuse leftover bytes or out-of-range values. WriteBlock
 * and ReadBlock must keep one order: the four scalar fields, then the service, status, CA and PID
 * trees.
 */
#include "CIPageCore.h"

#include "NAVO_CoreLib.h"
#include "Stream.h"
#include "TreeStream.h"

#include <cstdio>

namespace CIPageCore {

namespace {

// Reads bytes at and at+1, high byte first, so bytes 0x12 0x34 give 0x1234; each byte goes through
// uint8_t so a char of 0x80 or more is not sign-extended. The caller must make sure at+1 lies
// inside s.
uint16_t BE16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]));
}

// One CAM list entry: 2 bytes service id, 12 name bytes, a CA flag byte and a service type byte.
constexpr size_t kEntryLength = 16;
// Twelve 16-bit words, the size of every 0x1600, 0x1A00, 0x1800.. and 0x1900.. answer.
constexpr size_t kListLength = 24;

// The tree stream's check-state byte of a ticked node.
constexpr uint8_t kChecked = 2;

} // namespace

ModPageCore::TCommandList ReadCommands()
{
    // The order is relied on: ReadFromDevice takes reply 3 as the CAM name and reply 4 as the
    // module status.
    return {{0x000, {}}, {0x001, {}}, {0x004, {}}, {0x1700, {}}, {0x010, {}}};
}

ModPageCore::TCommandList CAMBatchCommands(int first)
{
    ModPageCore::TCommandList cmds;
    // The MaxServices bound keeps the last batch inside 0x1500..0x15FF; first = 240 gives
    // 0x15F0..0x15FF, and first = 250 would give only six commands.
    for (int j = 0; j < BatchSize && first + j < MaxServices; ++j)
        cmds.emplace_back(static_cast<uint16_t>(0x1500 + first + j), std::string());
    return cmds;
}

bool DecodeCAMBatch(const std::vector<std::string>& answers, int first, std::vector<TServiceInfo>& list)
{
    for (size_t j = 0; j < answers.size(); ++j) {
        const std::string& a = answers[j];
        // Either case ends the list. Services of earlier answers stay appended, and later answers
        // of the batch are not looked at.
        if (a.size() != kEntryLength || a == std::string(kEntryLength, '\0')) return true;
        TServiceInfo s;
        // EntryNo counts from 1 over the whole list: first = 16 and j = 0 give entry 17.
        s.EntryNo = static_cast<uint8_t>(first + static_cast<int>(j) + 1);
        s.ServiceID = BE16(a, 0);
        // All 12 name bytes are kept, zero padding included; the page shows them only up to the
        // first zero.
        s.Name = a.substr(2, 12);
        // Only the byte value 1 marks a scrambled service.
        s.CAFlag = static_cast<uint8_t>(a[14]) == 1;
        s.ServiceType = static_cast<uint8_t>(a[15]);
        list.push_back(std::move(s));
    }
    return false;
}

std::optional<TIdList> DecodeIdList(const std::string& answer)
{
    // nullopt tells a wrong-length answer apart from a list of twelve empty slots.
    if (answer.size() != kListLength) return std::nullopt;
    TIdList ids{};
    // Id k comes from bytes 2k and 2k+1.
    for (size_t k = 0; k < ids.size(); ++k) ids[k] = BE16(answer, 2 * k);
    return ids;
}

std::string SelectedIdsBytes(const std::vector<uint16_t>& ids)
{
    std::string r;
    for (uint16_t id : ids) r += ModPageCore::BigEndian(id, 2);
    // Pads short lists with zero ids and cuts lists of more than twelve ids. For example, {0x0101}
    // gives 01 01 followed by 22 zero bytes.
    r.resize(kListLength, '\0');
    return r;
}

std::vector<TStatusRow> DecodeStatus(const std::string& answer, const TIdList& ids)
{
    std::vector<TStatusRow> rows;
    if (answer.size() != kListLength) return rows;
    for (size_t k = 0; k < ids.size(); ++k) {
        // An empty slot gives no row but still uses up its pair, so pair k stays matched to id k.
        if (ids[k] == 0) continue;
        TStatusRow r;
        r.ServiceID = ids[k];
        // Pair k holds the error seconds in its first byte and the watchdog count in its second.
        // Decoding counts as OK exactly when there were no error seconds.
        r.ErrorSeconds = static_cast<uint8_t>(answer[2 * k]);
        r.WatchdogEvents = static_cast<uint8_t>(answer[2 * k + 1]);
        r.DecodingOK = r.ErrorSeconds == 0;
        rows.push_back(r);
    }
    return rows;
}

std::vector<TCARow> DecodeCAIDs(const std::vector<std::string>& answers)
{
    std::vector<TCARow> rows;
    // p runs across answers, so rows of four go on from one answer into the next. The 12 ids of
    // the first answer fill three rows, and the 13th id starts row four.
    int p = 0; // running position over all answers
    for (const std::string& a : answers) {
        if (a.size() != kListLength) continue;
        for (size_t k = 0; k < 12; ++k) {
            const uint16_t id = BE16(a, 2 * k);
            // The first zero id ends the whole decode, even when later answers follow. Skipped
            // wrong-length answers do not move p.
            if (id == 0) return rows;
            if (p % 4 == 0) rows.emplace_back();
            rows.back().IDs[static_cast<size_t>(p % 4)] = id;
            ++p;
        }
    }
    return rows;
}

TPIDFilter DecodePIDFilter(const std::vector<std::string>& answers)
{
    TPIDFilter f;
    for (size_t i = 0; i < answers.size(); ++i) {
        const std::string& a = answers[i];
        if (a.size() != kListLength) continue;
        // Only a 24-byte first answer sets Filtering. When that answer has another length, the
        // choice stays empty.
        if (i == 0) f.Filtering = BE16(a, 0) != 0 ? 1 : 0;
        for (int r = 1; r <= 6; ++r) {
            TPIDRow row;
            // Numbering follows the answer index i, so a skipped answer leaves a gap. For i = 1
            // and r = 1, entries 13 and 14 come from bytes 0..3; for r = 6, entries 23 and 24 come
            // from bytes 20..23.
            row.EntryA = static_cast<int32_t>(12 * i) + 2 * r - 1;
            row.EntryB = static_cast<int32_t>(12 * i) + 2 * r;
            row.PIDA = BE16(a, static_cast<size_t>(4 * r - 4));
            row.PIDB = BE16(a, static_cast<size_t>(4 * r - 2));
            f.Rows.push_back(row);
        }
    }
    return f;
}

std::optional<std::string> PIDFilterBytes(const std::vector<TPIDRow>& rows)
{
    // Starts as 96 zero bytes; this is also the result for an empty row list.
    std::string bytes(2 * PIDEntries, '\0');
    if (rows.empty()) return bytes;
    std::array<bool, PIDEntries> placed{};
    auto place = [&](int32_t entry, uint16_t pid) {
        // Refuses an entry outside 1..48 or an entry already placed; placed records each entry
        // once.
        if (entry < 1 || entry > PIDEntries || placed[static_cast<size_t>(entry - 1)]) return false;
        placed[static_cast<size_t>(entry - 1)] = true;
        // Entry n goes to bytes 2(n-1) and 2n-1. Entry 13 lands on bytes 24 and 25, the first PID
        // of the second register.
        bytes.replace(static_cast<size_t>(2 * (entry - 1)), 2, ModPageCore::BigEndian(pid, 2));
        return true;
    };
    for (const TPIDRow& r : rows)
        if (!place(r.EntryA, r.PIDA) || !place(r.EntryB, r.PIDB)) return std::nullopt;
    // All 48 entries must have been placed, which needs 24 rows with distinct entry numbers.
    for (bool p : placed)
        if (!p) return std::nullopt;
    return bytes;
}

ModPageCore::TCommandList PIDFilterCommands(const std::string& bytes96)
{
    ModPageCore::TCommandList cmds;
    // Expects 96 bytes; register 0x1900 + i gets bytes 24i..24i+23.
    for (size_t i = 0; i < 4; ++i)
        cmds.emplace_back(static_cast<uint16_t>(0x1900 + i), bytes96.substr(24 * i, 24));
    return cmds;
}

int ParsePIDText(const std::string& text)
{
    // Only the lowercase prefix "0x" selects hexadecimal. "0X10" fails because 'X' is no decimal
    // digit.
    const bool hex = text.size() >= 2 && text[0] == '0' && text[1] == 'x';
    const std::string digits = hex ? text.substr(2) : text;
    // A bare "0x" or an empty text leaves no digits and gives -1, as does a text of more than 8
    // digits.
    if (digits.empty() || digits.size() > 8) return -1;
    long value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return -1;
        // "0x1FFF" gives 8191 and is accepted; "8192" passes the digit loop but fails the MaxPID
        // test below.
        value = value * (hex ? 16 : 10) + d;
    }
    return value <= MaxPID ? static_cast<int>(value) : -1;
}

std::string ServiceIdText(uint16_t id)
{
    char t[32];
    // For example, 255 gives "0x00ff (255)".
    std::snprintf(t, sizeof t, "0x%4.4x (%d)", id, id);
    return t;
}

std::string HexCellText(uint16_t value)
{
    // Zero stands for an empty cell in the CA and PID rows, so it shows no text.
    if (value == 0) return std::string();
    char t[16];
    std::snprintf(t, sizeof t, "0x%4.4x", value);
    return t;
}

// ---- Tree records

std::string ServiceChunk(const TServiceInfo& s)
{
    // The write order must match the read order of ServiceOfChunk field for field.
    TMemoryStream u;
    u.WriteU8(s.EntryNo);
    u.WriteU16(s.ServiceID);
    WriteStringToStream(&u, s.Name);
    u.WriteBool(s.CAFlag);
    u.WriteI32(s.ServiceType);
    u.WriteBool(s.Selected);
    return u.Data();
}

bool ServiceOfChunk(const std::string& chunk, TServiceInfo& s)
{
    TMemoryStream u(chunk);
    TServiceInfo r;
    // The flags are read as bytes so that values other than 0 and 1 can be refused.
    uint8_t ca = 0, sel = 0;
    // Remaining() != 0 refuses a chunk with trailing bytes, so a chunk of another size always
    // fails.
    if (!u.ReadU8(r.EntryNo) || !u.ReadU16(r.ServiceID) || ReadStringFromStream(&u, r.Name) < 0 ||
        !u.ReadU8(ca) || !u.ReadI32(r.ServiceType) || !u.ReadU8(sel) || u.Remaining() != 0 || ca > 1 || sel > 1)
        return false;
    r.CAFlag = ca == 1;
    r.Selected = sel == 1;
    // s is changed only when the whole chunk passed; the same holds for the other chunk readers.
    s = std::move(r);
    return true;
}

std::string StatusChunk(const TStatusRow& r)
{
    TMemoryStream u;
    u.WriteU16(r.ServiceID);
    u.WriteBool(r.DecodingOK);
    u.WriteI32(r.ErrorSeconds);
    u.WriteI32(r.WatchdogEvents);
    return u.Data();
}

bool StatusOfChunk(const std::string& chunk, TStatusRow& r)
{
    TMemoryStream u(chunk);
    TStatusRow v;
    uint8_t ok = 0;
    if (!u.ReadU16(v.ServiceID) || !u.ReadU8(ok) || !u.ReadI32(v.ErrorSeconds) || !u.ReadI32(v.WatchdogEvents) ||
        u.Remaining() != 0 || ok > 1)
        return false;
    v.DecodingOK = ok == 1;
    // The module counts both in one byte.
    if (v.ErrorSeconds < 0 || v.ErrorSeconds > 0xFF || v.WatchdogEvents < 0 || v.WatchdogEvents > 0xFF) return false;
    r = v;
    return true;
}

std::string CAChunk(const TCARow& r)
{
    TMemoryStream u;
    // Always four ids, empty cells included, so every CA chunk has the same size.
    for (uint16_t id : r.IDs) u.WriteU16(id);
    return u.Data();
}

bool CAOfChunk(const std::string& chunk, TCARow& r)
{
    TMemoryStream u(chunk);
    TCARow v;
    for (uint16_t& id : v.IDs)
        if (!u.ReadU16(id)) return false;
    if (u.Remaining() != 0) return false;
    r = v;
    return true;
}

std::string PIDChunk(const TPIDRow& r)
{
    TMemoryStream u;
    u.WriteI32(r.EntryA);
    u.WriteI32(r.EntryB);
    u.WriteU16(r.PIDA);
    u.WriteU16(r.PIDB);
    return u.Data();
}

bool PIDOfChunk(const std::string& chunk, TPIDRow& r)
{
    TMemoryStream u(chunk);
    TPIDRow v;
    if (!u.ReadI32(v.EntryA) || !u.ReadI32(v.EntryB) || !u.ReadU16(v.PIDA) || !u.ReadU16(v.PIDB) ||
        u.Remaining() != 0)
        return false;
    // Entry 0 passes here, but PIDFilterBytes needs 1..48, so a loaded row with entry 0 can be
    // shown but not written.
    if (v.EntryA < 0 || v.EntryA > PIDEntries || v.EntryB < 0 || v.EntryB > PIDEntries || v.PIDA > MaxPID ||
        v.PIDB > MaxPID)
        return false;
    r = v;
    return true;
}

// ---- Block

namespace {

// Writes one childless node per row. Its check byte comes from check, or is 0 when no check
// function is given.
template <class T>
bool WriteTree(TStream* s, const std::vector<T>& rows, std::string (*chunk)(const T&),
               uint8_t (*check)(const T&) = nullptr)
{
    std::vector<TreeStream::TNodeIO> nodes;
    nodes.reserve(rows.size());
    for (const T& r : rows) nodes.push_back({check ? check(r) : uint8_t(0), chunk(r), {}});
    return TreeStream::Write(s, nodes);
}

template <class T>
bool ReadTree(TStream* s, std::vector<T>& rows, bool (*fromChunk)(const std::string&, T&), size_t maxRows)
{
    std::vector<TreeStream::TNodeIO> nodes;
    // A tree with more nodes than maxRows is refused before any chunk is decoded.
    if (!TreeStream::Read(s, nodes) || nodes.size() > maxRows) return false;
    std::vector<T> r(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].Children.empty() || !fromChunk(nodes[i].User, r[i])) return false;
    rows = std::move(r);
    return true;
}

// Ticked services get kChecked in the node, but ReadTree ignores the check byte and takes Selected
// from the chunk.
uint8_t CheckOfService(const TServiceInfo& s) { return s.Selected ? kChecked : 0; }

} // namespace

bool WriteBlock(TStream* stream, const TBlock& b)
{
    ModPageCore::TBlockWriter w(stream);
    w.Str(b.Serial).Str(b.CAMName).Int(b.ModuleStatus).Int(b.Filtering);
    // Short-circuits: a failed scalar write or a failed tree stops the trees after it.
    return w.Ok() && WriteTree(stream, b.Services, &ServiceChunk, &CheckOfService) &&
           WriteTree(stream, b.Status, &StatusChunk) && WriteTree(stream, b.CARows, &CAChunk) &&
           WriteTree(stream, b.PIDRows, &PIDChunk);
}

bool ReadBlock(TStream* stream, TBlock& block)
{
    // Everything is read into the local b, so block changes only when the whole block is valid.
    TBlock b;
    ModPageCore::TBlockReader r(stream);
    r.Str(b.Serial).Str(b.CAMName).Int(b.ModuleStatus).Int(b.Filtering);
    // ModuleStatus and Filtering are checked by the shared ModPageCore helpers before the trees
    // are read.
    r.Check(ModPageCore::IsModuleStatus(b.ModuleStatus)).Check(ModPageCore::IsChoice(b.Filtering, 2));
    if (!r.Ok()) return false;
    if (!ReadTree(stream, b.Services, &ServiceOfChunk, MaxServices) ||
        !ReadTree(stream, b.Status, &StatusOfChunk, MaxSelected) ||
        !ReadTree(stream, b.CARows, &CAOfChunk, MaxCARows) || !ReadTree(stream, b.PIDRows, &PIDOfChunk, PIDRows))
        return false;
    // The selection limit is checked here because each chunk reader sees only one service.
    int selected = 0;
    for (const TServiceInfo& s : b.Services) selected += s.Selected ? 1 : 0;
    if (selected > MaxSelected) return false;
    block = std::move(b);
    return true;
}

} // namespace CIPageCore
