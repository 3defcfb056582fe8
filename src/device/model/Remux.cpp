/*
 * Drives the multiplexer model's side of the device: it builds module tiles from the module table,
 * read either from the device through a module command block or from a stream. It also saves and
 * loads the configuration body and maps the switch matrix to test-output selections and TS
 * routing. Finally it builds and sends PID filter blocks and the SI table carousel. Shared state
 * is Modules (inputs, then CI slots, then the output), MainFrame, Remapper, Matrix and RateSum.
 * Most operations first take a TSequence and give up when it does not hold. Created and destroyed
 * events fire only after the tile slot has changed.
 */
#include "Remux.h"

#include "DelphiFormat.h"
#include "Layer_UDPIPBase.h"
#include "ModuleCmds.h"
#include "NAVO_CoreLib.h"
#include "Layer_UDPIPBase.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Base-unit register that returns the whole module table as one reply entry.
constexpr uint16_t kRegModuleTable = 0x010;
// Base-unit register that takes the eight switch bytes 1..8 of Matrix.
constexpr uint16_t kRegTestOutput = 0x020;

// Where each test-output selection lives: switch byte 1..8 and the value of bits 5..4.
struct TTestOutputBits {
    // Index into Matrix, 1..8; the entry for selection 0 is never applied.
    int Byte;
    // Two-bit value shifted into bits 5..4 of that byte, e.g. 2 becomes 0x20.
    uint8_t Pair;
};
// Indexed by selection number. For example, selection 6 is {7, 2}, so EncodeTestOutput sets m[7]
// |= 0x20. DecodeTestOutput reads the same table back for bytes 1..7 and handles byte 8 itself.
constexpr TTestOutputBits kTestOutput[18] = {
    {0, 0},                                   // 0 off
    {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2},   // 1..5 input slot 1..5, channel 1
    {7, 2},                                   // 6 input slot 6, channel 1
    {5, 1}, {6, 1}, {7, 1}, {8, 1},           // 7..10 input slot 1..4, channel 2
    {6, 2},                                   // 11 input slot 5, channel 2
    {8, 2},                                   // 12 input slot 6, channel 2
    {1, 1}, {2, 1}, {3, 1}, {4, 1},           // 13..16 CI slot 1..4
    {8, 3},                                   // 17 the multiplexer output
};

// The top two bits of a switch byte pick its source, e.g. 0x80 gives 2 and 0x4F gives 1.
uint8_t SourceBits(uint8_t switchByte) { return static_cast<uint8_t>(switchByte >> 6); }

// The type name sits in bytes 2..9 of a module-table entry and is cut at its first NUL, so "IN"
// followed by zeros gives "IN".
std::string TypeStringOf(const std::string& entry)
{
    std::string t = entry.substr(2, 8);
    const size_t z = t.find('\0');
    if (z != std::string::npos) t.resize(z);
    return t;
}

// Big-endian: the bytes 0x27 0x10 give 10000.
uint16_t WordAt(const std::string& s, size_t pos)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(s[pos]) << 8) | static_cast<uint8_t>(s[pos + 1]));
}

} // namespace

// A null factory falls back to the global one, so Views is set whenever the global factory exists.
TQZRemux::TQZRemux(const std::string& settingsFile, TDeviceViewFactory* views)
    : TQZBaseRemux(settingsFile), Remapper(std::make_unique<TPIDRemapper>()),
      Views(views ? views : &TDeviceViewFactory::Global())
{
}

// Clearing the modules first lets their destroyed events still run while the remapper exists.
TQZRemux::~TQZRemux()
{
    ClearModules();
    Remapper.reset();
}

// Four-digit minor part: 10023 gives "1.0023", 0 gives "0.0000" and 65535 gives "6.5535".
std::string TQZRemux::FormatModuleVersion(uint16_t word)
{
    char t[32];
    std::snprintf(t, sizeof t, "%d.%.4d", word / 10000, word % 10000);
    return t;
}

// Without a handler the text is dropped.
void TQZRemux::Message(const std::string& text)
{
    if (OnMessage) OnMessage(text);
}

// Two failures are told apart: no reply at all gives the time-out text, and a reply that
// ParseReply refuses (wrong count or an entry not executed) gives the not-all-processed text.
bool TQZRemux::RunBlock(TI2CCommandBlock& block)
{
    std::string packet, reply;
    block.BuildPacket(packet);
    if (!ExecuteModuleBlock(packet, reply)) {
        Message(ModulePageTexts::strsLayerStatusTimeout);
        return false;
    }
    if (!block.ParseReply(reply)) {
        Message(ModulePageTexts::strsCmdsNotAllProcessed);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Tiles

void TQZRemux::ClearModules()
{
    // Not from inside a wait: the tiles may be in the middle of the sequence that waits.
    if (InPumpedWait()) return;
    // Each slot is reset before its event, so a handler already sees the slot empty; the event
    // receives the index within its kind (the output always 0).
    for (int i = 0; i < ModuleSlots; ++i) {
        if (!Modules[i]) continue;
        Modules[i].reset();
        if (i < InputSlots) {
            if (OnInputModuleDestroyed) OnInputModuleDestroyed(i);
        } else if (i < InputSlots + CISlots) {
            if (OnCIModuleDestroyed) OnCIModuleDestroyed(i - InputSlots);
        } else {
            if (OnOutputModuleDestroyed) OnOutputModuleDestroyed(0);
        }
    }
    // The base-unit tile goes after the module tiles.
    if (MainFrame) {
        MainFrame.reset();
        if (OnMainFrameDestroyed) OnMainFrameDestroyed();
    }
    // The remapper keeps its object but loses its content.
    if (Remapper) Remapper->Clear();
}

// With a stream, the table comes from the caller and each tile reads its properties from that
// stream; without one, the table is fetched from the device. OnRoutingChanged fires on every path
// that got past the sequence, even when parsing fails.
bool TQZRemux::DetectModules(const std::string& table, TStream* stream)
{
    // Returns false at once when the sequence guard does not take hold.
    TSequence seq(*this);
    if (!seq) return false;
    // The rate sum starts from zero for the new set of tiles.
    RateSum = 0;

    TModFrameArgs args;
    args.Model = this;
    args.Kind = mkBaseUnit;
    args.SlotIndex = -1;
    args.FloatingAllowed = true;
    args.TaskbarButton = TaskbarButtons;
    // A base-unit tile still shown goes first, with its event, so the main window never keeps a freed one.
    if (MainFrame) {
        MainFrame.reset();
        if (OnMainFrameDestroyed) OnMainFrameDestroyed();
    }
    // The main frame's props are read before the module table is parsed, which is the order
    // SaveToStream writes them.
    MainFrame = Views ? Views->CreateMainFrame(args) : nullptr;
    if (MainFrame) {
        if (OnMainFrameCreated) OnMainFrameCreated();
        // The handler may have cleared the tiles.
        if (MainFrame) MainFrame->LoadProps(stream);
    }

    bool result = false;
    if (stream) {
        result = ParseModuleTable(table, stream);
    } else {
        // Bus 0, address 0: the base unit itself. The single request's reply entry 0 carries the
        // table.
        TI2CCommandBlock block(0, 0);
        block.AddCommand(kRegModuleTable);
        if (RunBlock(block)) result = ParseModuleTable(block.GetReplyData(0), nullptr);
    }
    if (OnRoutingChanged) OnRoutingChanged();
    return result;
}

bool TQZRemux::ParseModuleTable(const std::string& table, TStream* stream)
{
    // Any other length is refused before a tile is touched.
    if (table.size() != static_cast<size_t>(ModuleTableSize)) return false;
    TSequence seq(*this);
    if (!seq) return false;
    bool wellFormed = true;
    for (int e = 0; e < ModuleSlots; ++e) {
        const std::string entry = table.substr(static_cast<size_t>(e) * ModuleEntrySize, ModuleEntrySize);
        const int kind = static_cast<uint8_t>(entry[0]);
        const int slot = static_cast<uint8_t>(entry[1]);
        int wantKind, slots, base;
        if (e < InputSlots) {
            wantKind = mkInput;
            slots = InputSlots;
            base = 0;
        } else if (e < InputSlots + CISlots) {
            wantKind = mkCI;
            slots = CISlots;
            base = InputSlots;
        } else {
            wantKind = mkOutput;
            slots = 1;
            base = InputSlots + CISlots;
        }
        // Example: an entry inside the CI range whose kind is mkInput, or whose slot is 0 or above
        // CISlots, is skipped and marks the table malformed.
        if (kind != wantKind || slot < 1 || slot > slots) {
            wellFormed = false;
            continue;
        }
        // The slot comes from the entry's own slot byte, not from its position, so an input entry
        // at position 0 with slot 3 fills index 2.
        const int index = base + slot - 1;
        // Two entries for one slot: the tile shown stays; the second entry is not taken.
        if (Modules[index]) {
            wellFormed = false;
            continue;
        }
        const std::string type = TypeStringOf(entry);
        // An unknown type, or one of another kind, leaves the slot empty without marking the table
        // malformed.
        if (ModuleKindOfType(type) != wantKind || !Views) continue;

        TModFrameArgs args;
        args.Model = this;
        args.Kind = kind;
        args.SlotIndex = slot - 1;
        args.SoftwareVersion = FormatModuleVersion(WordAt(entry, 10));
        args.HardwareVersion = FormatModuleVersion(WordAt(entry, 12));
        args.FloatingAllowed = true;
        args.TaskbarButton = TaskbarButtons;
        // A null tile leaves the slot empty, and no event fires.
        Modules[index] = Views->CreateModuleFrame(type, args);
        if (!Modules[index]) continue;
        if (wantKind == mkInput) {
            if (OnInputModuleCreated) OnInputModuleCreated(slot - 1);
        } else if (wantKind == mkCI) {
            if (OnCIModuleCreated) OnCIModuleCreated(slot - 1);
        } else {
            if (OnOutputModuleCreated) OnOutputModuleCreated(0);
        }
        // Checked again because the created handler may have cleared the tiles; stream is null
        // when the table came from the device.
        if (Modules[index]) Modules[index]->LoadProps(stream);
    }
    return wellFormed;
}

// ---------------------------------------------------------------------------------------------------
// Configuration body

namespace {
// The only type strings accepted for a stored base-unit tile.
bool IsBaseVariant(const std::string& t) { return t == "QZ" || t == "QZ-1" || t == "QZ-2"; }
// Flat slot index to kind, e.g. InputSlots maps to mkCI and InputSlots + CISlots maps to mkOutput.
int KindOfSlot(int index)
{
    return index < TQZRemux::InputSlots ? mkInput : index < TQZRemux::InputSlots + TQZRemux::CISlots ? mkCI : mkOutput;
}
// Index within the kind; the output slot is always 0.
int SlotIndexOf(int index)
{
    return index < TQZRemux::InputSlots ? index
           : index < TQZRemux::InputSlots + TQZRemux::CISlots ? index - TQZRemux::InputSlots
                                                              : 0;
}
} // namespace

// Order: base part, remapper, the nine matrix bytes, the rate sum as an 80-bit value, the base
// type, one type per module slot (empty when vacant), then the props of the main frame and of each
// present tile in slot order. LoadFromStream reads exactly this order.
bool TQZRemux::SaveToStream(TStream* s) const
{
    if (!s) return false;
    bool ok = TQZBaseRemux::SaveToStream(s);
    ok = ok && Remapper && Remapper->SaveToStream(s);
    ok = ok && s->WriteExact(Matrix.data(), 9);
    // The bytes last loaded are kept while they still equal RateSum as a double, so a load
    // followed by a save writes the same ten bytes.
    const TExtended80 rate = m_rateSumBytes.ToDouble() == RateSum ? m_rateSumBytes : TExtended80::FromDouble(RateSum);
    ok = ok && rate.WriteTo(*s);
    ok = ok && WriteStringToStream(s, MainFrame ? MainFrame->GetTypeString() : std::string()) >= 0;
    for (const auto& m : Modules) ok = ok && WriteStringToStream(s, m ? m->GetTypeString() : std::string()) >= 0;
    // Props are written only after every header part succeeded.
    if (!ok) return false;
    if (MainFrame) MainFrame->SaveProps(s);
    for (const auto& m : Modules)
        if (m) m->SaveProps(s);
    return true;
}

// Reads and checks the whole body into locals first; the live state changes only after the last
// byte is read. Any earlier failure leaves the current tiles, matrix and remapper as they were.
// Refused during a sequence or without a factory.
bool TQZRemux::LoadFromStream(TStream* s)
{
    if (!s || InSequence() || !Views) return false;
    TConnectionBlock conn;
    if (!ReadConnectionBlock(s, conn)) return false;
    auto remapper = std::make_unique<TPIDRemapper>();
    if (!remapper->LoadFromStream(s)) return false;
    std::array<uint8_t, 9> matrix{};
    if (!s->ReadExact(matrix.data(), 9)) return false;
    TExtended80 rate;
    if (!rate.ReadFrom(*s)) return false;
    std::array<std::string, ModuleSlots + 1> types;
    for (auto& t : types)
        if (ReadStringFromStream(s, t) < 0 || t.size() > 8) return false;
    if (!types[0].empty() && !IsBaseVariant(types[0])) return false;
    for (int i = 0; i < ModuleSlots; ++i) {
        const std::string& t = types[static_cast<size_t>(i) + 1];
        // A module type must belong to its slot's kind, and the factory must be able to make it.
        if (!t.empty() && (ModuleKindOfType(t) != KindOfSlot(i) || !Views->HasModuleFrame(t))) return false;
    }

    // The new tiles read their blocks before anything of the live picture changes.
    struct TLoadingRemapper {
        // Refers to the member itself; the destructor resets it on every return, so no failed load
        // leaves the tiles pointing at a freed remapper.
        const TPIDRemapper*& Slot;
        ~TLoadingRemapper() { Slot = nullptr; }
    } loading{LoadingRemapper};
    // While the new tiles read their props, they can reach the remapper being loaded instead of
    // the live one.
    LoadingRemapper = remapper.get();
    TModFrameArgs args;
    args.Model = this;
    args.FloatingAllowed = true;
    args.TaskbarButton = TaskbarButtons;
    std::unique_ptr<IQZFrame> mainFrame;
    // Main frame props come first, then tiles in slot order, matching SaveToStream.
    if (!types[0].empty()) {
        args.Kind = mkBaseUnit;
        args.SlotIndex = -1;
        mainFrame = Views->CreateMainFrame(args);
        if (!mainFrame || !mainFrame->LoadProps(s)) return false;
    }
    std::array<std::unique_ptr<ICommonModFrame>, ModuleSlots> tiles;
    for (int i = 0; i < ModuleSlots; ++i) {
        const std::string& t = types[static_cast<size_t>(i) + 1];
        if (t.empty()) continue;
        args.Kind = KindOfSlot(i);
        args.SlotIndex = SlotIndexOf(i);
        // No device has been asked, so both versions show as "0.0000".
        args.SoftwareVersion = FormatModuleVersion(0);
        args.HardwareVersion = FormatModuleVersion(0);
        auto tile = Views->CreateModuleFrame(t, args);
        if (!tile || !tile->LoadProps(s)) return false;
        tiles[static_cast<size_t>(i)] = std::move(tile);
    }
    // Any bytes after the last tile make the whole load fail.
    if (s->Remaining() != 0) return false;

    // Everything read: the picture is replaced.
    LoadingRemapper = nullptr;
    // The sequence is taken only now, after all reading, so a failure to get it still changes
    // nothing.
    TSequence seq(*this);
    if (!seq) return false;
    // ClearModules fires the destroyed events for the old tiles while Loading is set.
    Loading = true;
    ClearModules();
    ApplyConnectionBlock(conn);
    // The loaded connection settings apply, but the model counts as disconnected until Connect
    // runs.
    Connected = false;
    Remapper = std::move(remapper);
    Matrix = matrix;
    MainFrame = std::move(mainFrame);
    if (MainFrame) {
        MainFrame->UpdateDeviceInfo();
        if (OnMainFrameCreated) OnMainFrameCreated();
    }
    for (int i = 0; i < ModuleSlots; ++i) {
        if (!tiles[static_cast<size_t>(i)]) continue;
        Modules[static_cast<size_t>(i)] = std::move(tiles[static_cast<size_t>(i)]);
        const int kind = KindOfSlot(i);
        if (kind == mkInput) {
            // Input slots start at flat index 0, so i is already the slot index.
            if (OnInputModuleCreated) OnInputModuleCreated(i);
        } else if (kind == mkCI) {
            if (OnCIModuleCreated) OnCIModuleCreated(i - InputSlots);
        } else if (OnOutputModuleCreated) {
            OnOutputModuleCreated(0);
        }
    }
    // Stored before SetRateSum so SaveToStream's comparison finds the loaded bytes unchanged.
    m_rateSumBytes = rate;
    // Also pushes the loaded rate to the new tiles' pages.
    SetRateSum(rate.ToDouble());
    Loading = false;
    FireConnectionChanged();
    if (OnRoutingChanged) OnRoutingChanged();
    return true;
}

// Both channel pages of every input tile that has them show the output rate, packet mode and the
// rate sum.
void TQZRemux::UpdateRateDisplays()
{
    for (int i = 0; i < InputSlots; ++i) {
        if (!Modules[i]) continue;
        for (int ch = 1; ch <= 2; ++ch)
            if (ICommonModPropFrame* page = Modules[i]->GetPropFrame(ch))
                page->ShowSelectedRate(OutputRate, PacketMode, RateSum);
    }
}

void TQZRemux::SetRateSum(double rateSum)
{
    RateSum = rateSum;
    UpdateRateDisplays();
}

void TQZRemux::RefreshMainFrame()
{
    if (MainFrame) MainFrame->UpdateDeviceInfo();
}

// ---------------------------------------------------------------------------------------------------
// Switch matrix

std::string TQZRemux::EncodeTestOutput(std::array<uint8_t, 9>& m, int selection)
{
    // Bits 5..4 of bytes 1..8 are cleared first, so at most one selection stays set; 0 or an
    // out-of-range value leaves all of them off. m[0] is never changed or sent; the returned eight
    // bytes are m[1]..m[8].
    for (int b = 1; b <= 8; ++b) m[b] &= static_cast<uint8_t>(~0x30);
    if (selection >= 1 && selection < TestOutputCount) {
        const auto& t = kTestOutput[selection];
        m[t.Byte] |= static_cast<uint8_t>(t.Pair << 4);
    }
    return std::string(reinterpret_cast<const char*>(&m[1]), 8);
}

// Bytes 1..7 are scanned in order, and the first one with pair 1 or 2 wins, e.g. m[5] = 0x10 gives
// 7. Pair 3 there is ignored. Only byte 8 is read for 10, 12 or 17.
int TQZRemux::DecodeTestOutput(const std::array<uint8_t, 9>& m)
{
    for (int b = 1; b <= 7; ++b) {
        const uint8_t pair = (m[b] >> 4) & 3;
        if (pair != 1 && pair != 2) continue;
        for (int s = 1; s < TestOutputCount; ++s)
            if (kTestOutput[s].Byte == b && kTestOutput[s].Pair == pair) return s;
    }
    switch ((m[8] >> 4) & 3) {
    case 1:
        return 10;
    case 2:
        return 12;
    case 3:
        return 17;
    default:
        return 0;
    }
}

// Reads the cached Matrix, not the device.
int TQZRemux::GetTestOutput() { return DecodeTestOutput(Matrix); }

// Matrix is updated in place before the send, so it holds the new selection whether or not the
// block succeeds.
void TQZRemux::SetTestOutput(int selection)
{
    TSequence seq(*this);
    if (!seq) return;
    TI2CCommandBlock block(0, 0);
    const std::string bytes = EncodeTestOutput(Matrix, selection);
    block.AddCommand(kRegTestOutput, bytes);
    RunBlock(block);
}

// Only stores and notifies; nothing is written to the device.
void TQZRemux::SetMatrix(const std::array<uint8_t, 9>& m)
{
    Matrix = m;
    if (OnRoutingChanged) OnRoutingChanged();
}

bool TQZRemux::IsASILoop() const { return (Matrix[7] & 0x04) != 0; }

int TQZRemux::GetTSOfChannel(int slotIndex, int channel) const
{
    if (HasFixedRouting()) return -1;
    if (Model == 6381) return (slotIndex < 0 || slotIndex > 3 || channel != 1) ? -1 : 4 - slotIndex;
    if (slotIndex >= 0 && slotIndex <= 3) {
        if (channel == 1) {
            const uint8_t s = SourceBits(Matrix[slotIndex + 1]);
            return (s == 1 || s == 2) ? 8 - slotIndex : -1;
        }
        if (channel == 2) return SourceBits(Matrix[slotIndex + 5]) == 1 ? 4 - slotIndex : -1;
        return -1;
    }
    if (slotIndex == 4 || slotIndex == 5) {
        if (channel != 1 && channel != 2) return -1;
        const int byte = (slotIndex == 4 ? 5 : 7) + (channel - 1);
        if (SourceBits(Matrix[byte]) != 2) return -1;
        return 9 - byte;
    }
    return -1;
}

// Inverse of GetTSOfChannel; 0 on success, -1 leaving both outputs -1. TS 5..8 always map to slot
// 8-ts channel 1 without reading the matrix. TS 1..4 read byte 9-ts: source 1 gives slot 4-ts
// channel 2, and source 2 gives slot 4 (TS 4 ch 1, TS 3 ch 2) or slot 5 (TS 2 ch 1, TS 1 ch 2).
int TQZRemux::GetChannelOfTS(int ts, int& slotIndex, int& channel) const
{
    slotIndex = -1;
    channel = -1;
    if (HasFixedRouting() || ts < 1 || ts > 8) return -1;
    if (Model == 6381) {
        if (ts > 4) return -1;
        slotIndex = 4 - ts;
        channel = 1;
        return 0;
    }
    if (ts >= 5) {
        slotIndex = 8 - ts;
        channel = 1;
        return 0;
    }
    switch (SourceBits(Matrix[9 - ts])) {
    case 1:
        slotIndex = 4 - ts;
        channel = 2;
        return 0;
    case 2:
        slotIndex = ts >= 3 ? 4 : 5;
        channel = (ts == 4 || ts == 2) ? 1 : 2;
        return 0;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------------
// Output side: PID filters and the SI table carousel

namespace Remux_Texts {
// First %d is the blocks the data needs, second the blocks the table memory holds.
std::string sCarouselTooBig = "Die PSI/SI-Tabellen belegen %d Blöcke, der Tabellenspeicher fasst nur %d.";
} // namespace Remux_Texts

namespace {

// After the header come 254 routed PID words from byte 22, then 128 remap pairs of four bytes from
// byte 530: 22 + 508 + 512 = 1042 bytes.
constexpr size_t kLoadDataHeader = 22;  // magic, command, target, label, control byte, three zeros
constexpr size_t kRoutedSlots = 254;
constexpr size_t kRemapSlots = 128;

// Big-endian; pos + 1 must lie inside s.
void PutWord(std::string& s, size_t pos, uint16_t v)
{
    s[pos] = static_cast<char>(v >> 8);
    s[pos + 1] = static_cast<char>(v & 0xFF);
}

// Restores the transport's reply time-out and retry count when a programming run ends.
class TTransportSettings {
public:
    // The current time-out and retry count are saved and the programming time-out is set; the
    // destructor puts both back.
    TTransportSettings(TUdpIpBaseLayer& t, int timeoutMs) : m_t(t), m_timeout(t.GetTimeout()), m_retry(t.Retry)
    {
        m_t.SetTimeout(timeoutMs);
    }
    ~TTransportSettings()
    {
        m_t.SetTimeout(m_timeout);
        m_t.SetRetry(m_retry);
    }
    // On allows one attempt; off returns to the saved count.
    void SingleAttempt(bool on) { m_t.SetRetry(on ? 1 : m_retry); }
    TTransportSettings(const TTransportSettings&) = delete;
    TTransportSettings& operator=(const TTransportSettings&) = delete;

private:
    TUdpIpBaseLayer& m_t;
    int m_timeout;
    int32_t m_retry;
};

} // namespace

// One connect attempt when not connected; the result is the state afterwards.
bool TQZRemux::EnsureConnected()
{
    if (!Connected) Connect(false);
    return Connected;
}

// An empty load block for target 0 with the label of half k.
std::string TQZRemux::BuildEmptyLoadData(int k)
{
    return RemuxProtocol::BuildDataBlock(0, RemuxProtocol::LoadDataLabel(k), std::string());
}

// A refused list, or a base block of the wrong size, gives an empty string. Short lists repeat
// their last value to fill every slot, e.g. routed {0x100, 0x200} writes 0x100 then 0x200 into the
// other 253 slots. An empty list leaves the empty block's content. Only the first 254 PIDs and the
// first 128 pairs fit.
std::string TQZRemux::BuildLoadData(int k, int32_t slotIndex, int32_t channel, uint8_t control)
{
    std::vector<uint16_t> routed;
    std::vector<TRemapPair> remap;
    std::string error;
    if (!Remapper || !Remapper->GetTSInputLists(slotIndex, channel, routed, remap, error)) return {};
    std::string b = BuildEmptyLoadData(k);
    if (b.size() != LoadDataSize) return {};
    b[18] = static_cast<char>(control);
    for (size_t i = 0; i < kRoutedSlots && !routed.empty(); ++i)
        PutWord(b, kLoadDataHeader + 2 * i, routed[std::min(i, routed.size() - 1)]);
    const size_t pairs = kLoadDataHeader + 2 * kRoutedSlots;
    for (size_t i = 0; i < kRemapSlots && !remap.empty(); ++i) {
        const TRemapPair& p = remap[std::min(i, remap.size() - 1)];
        PutWord(b, pairs + 4 * i, p.Source);
        PutWord(b, pairs + 4 * i + 2, p.Target);
    }
    return b;
}

// Filter stream n covers TS 2n-1 (k = 1) and TS 2n (k = 2), e.g. n = 2 covers TS 3 and 4. A TS
// with no feeding channel or no routed PIDs gets an empty block. Byte 7 of each half carries n;
// the result is the two halves joined.
std::string TQZRemux::BuildTSLoadData(int n, uint8_t control)
{
    const int streams = Model == 6381 ? 2 : 4;
    if (n < 1 || n > streams || HasFixedRouting()) return {};
    std::string out;
    for (int k = 1; k <= 2; ++k) {
        int slot = -1, ch = -1;
        const bool fed = GetChannelOfTS(2 * n - 2 + k, slot, ch) == 0;
        std::string block = fed && Remapper && Remapper->CountRoutedPIDs(slot, ch) > 0
                                ? BuildLoadData(k, slot, ch, control)
                                : BuildEmptyLoadData(k);
        if (block.size() != LoadDataSize) return {};
        block[7] = static_cast<char>(n);
        out += block;
    }
    return out;
}

// First checks every stream's lists and joins the refusal texts with newlines, returning before
// the device is touched. Then it resets, and for each stream enables target s, sends both halves
// with pauses and disables it. A failing stream clears ok but the rest still run. Progress total
// is n*100 + 60; with n = 4, stream 1 reports 100 and 140, stream 4 reports 340 and 380.
bool TQZRemux::DownloadPIDTables(uint8_t control, const TRemuxProgressEvent& progress, std::string* error)
{
    if (error) error->clear();
    TSequence seq(*this);
    const int n = FilterStreams();
    if (!seq || n == 0 || !Transport) return false;
    // Every TS input's lists must fit its block before the device is touched; they are never cut.
    std::vector<std::string> blocks;
    for (int s = 1; s <= n; ++s) {
        for (int k = 1; k <= 2; ++k) {
            int slot = -1, ch = -1;
            std::vector<uint16_t> routed;
            std::vector<TRemapPair> remap;
            std::string why;
            if (GetChannelOfTS(2 * s - 2 + k, slot, ch) == 0 && Remapper &&
                !Remapper->GetTSInputLists(slot, ch, routed, remap, why)) {
                if (error) *error += (error->empty() ? "" : "\n") + why;
            }
        }
        // Built even for a stream whose lists were refused; such a run returns before sending.
        blocks.push_back(BuildTSLoadData(s, control));
    }
    if (error && !error->empty()) return false;
    if (!EnsureConnected()) return false;
    const int total = n * 100 + 60;
    bool ok = Reset(true, progress);
    {
        // The time-out and retry count are restored at the end of this scope, before the final
        // Reset.
        TTransportSettings keep(*Transport, ProgrammingTimeoutMs);
        for (int s = 1; s <= n; ++s) {
            const std::string& b = blocks[static_cast<size_t>(s - 1)];
            const auto target = static_cast<uint8_t>(s);
            if (!Enable(true, target) || b.size() != 2 * LoadDataSize) {
                ok = false;
                continue;
            }
            ReportProgress(progress, n * 10 * (2 * s - 1) + 60, total);
            PumpingDelay(FilterFirstPauseMs);
            ok = SendBlock(b.substr(0, LoadDataSize), target, false) && ok;
            ReportProgress(progress, n * 10 * 2 * s + 60, total);
            PumpingDelay(FilterSecondPauseMs);
            ok = SendBlock(b.substr(LoadDataSize), target, false) && ok;
            ok = Enable(false, target) && ok;
            PumpingDelay(FilterFirstPauseMs);
        }
    }
    // The closing Reset runs whatever happened to the streams.
    return Reset(true, progress) && ok;
}

// Ceiling division capped at INT32_MAX: one byte more than two blocks gives 3.
int TQZRemux::CarouselBlockCount(size_t bytes)
{
    const size_t b = (bytes + TableBlockBytes - 1) / TableBlockBytes;
    return b > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(b);
}

// Rounds up to the next quarter strictly above the count. If TableMemoryBlocks were 64 (quarter
// 16), 5 would give 16, 16 would give 32 and 64 would stay 64; anything outside 1..the memory size
// gives -1.
int TQZRemux::CarouselBlocksInAll(int dataBlocks)
{
    if (dataBlocks < 1 || dataBlocks > TableMemoryBlocks) return -1;
    if (dataBlocks == TableMemoryBlocks) return TableMemoryBlocks;
    constexpr int quarter = TableMemoryBlocks / 4;
    return (dataBlocks / quarter + 1) * quarter;
}

// Block c takes its slice of data padded with 0xFF. Past the data it is all 0xFF under a fixed
// label; inside it, the label is chosen by its quarter, e.g. c = 0 is quarter 1.
std::string TQZRemux::BuildCarouselBlock(const std::string& data, int c)
{
    if (c < 0 || c >= TableMemoryBlocks) return {};
    const size_t from = static_cast<size_t>(c) * TableBlockBytes;
    if (from >= data.size())
        return RemuxProtocol::BuildDataBlock(RemuxProtocol::tgtTableMemory, "Load DataX",
                                             std::string(TableBlockBytes, '\xFF'));
    std::string bytes = data.substr(from, TableBlockBytes);
    bytes.resize(TableBlockBytes, '\xFF');
    const int quarter = c / (TableMemoryBlocks / 4) + 1;
    return RemuxProtocol::BuildDataBlock(RemuxProtocol::tgtTableMemory, RemuxProtocol::LoadDataLabel(quarter), bytes);
}

// data must be non-empty and a whole number of carousel pages. A size the table memory cannot hold
// fills error before any connect. After reset and erase, all inAll blocks are sent (the padding
// blocks included), stopping at the first failure; Enable(false) and the final Reset always run.
bool TQZRemux::UploadSICarousel(const std::string& data, const TRemuxProgressEvent& progress, std::string* error)
{
    if (error) error->clear();
    TSequence seq(*this);
    if (!seq || !Transport || data.empty() || data.size() % CarouselPageSize != 0) return false;
    const int blocks = CarouselBlockCount(data.size());
    const int inAll = CarouselBlocksInAll(blocks);
    if (inAll < 0) {
        if (error) *error = DFormat(Remux_Texts::sCarouselTooBig, blocks, TableMemoryBlocks);
        return false;
    }
    if (!EnsureConnected()) return false;
    bool ok = Reset(true, progress);
    {
        TTransportSettings keep(*Transport, ProgrammingTimeoutMs);
        if (EraseWait(false, progress)) {
            PumpingDelay(CarouselSettleMs);
            const int total = inAll * 100 + 360;
            keep.SingleAttempt(true); // a block is never sent twice: the device has no block positions
            for (int c = 0; c < inAll && ok; ++c) {
                // Padding blocks report one step further: with 3 data blocks, c = 2 reports 560
                // and c = 3 reports 760 of a total of inAll*100 + 360.
                const int position = c < blocks ? 360 + 100 * c : 360 + 100 * (c + 1);
                ReportProgress(progress, position, total);
                PumpingDelay(CarouselBlockPauseMs);
                ok = SendBlock(BuildCarouselBlock(data, c), RemuxProtocol::tgtTableMemory, false);
            }
            // The saved retry count is back before the disabling Enable.
            keep.SingleAttempt(false);
        } else {
            ok = false;
        }
        ok = Enable(false, RemuxProtocol::tgtTableMemory) && ok;
    }
    return Reset(true, progress) && ok;
}
