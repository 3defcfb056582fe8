#pragma once
// Capture datagrams of the device and the transport stream inside them.
//
// When the device streams a transport stream to this computer (sample capture, live rate measurement)
// it packs it into UDP datagrams of 1460 bytes:
//
//   offset  size  content
//   0       1428  transport-stream bytes; packets of 188 or 204 bytes run across datagram borders
//   1428    1     -
//   1429    4     time stamp, unsigned 32-bit little-endian (used halved: one unit = 80 ns)
//   1433    2     -
//   1435    1     datagram counter, one more per datagram, 255 wraps to 0
//   1436    18    -
//   1454    6     "VO-Ved"
//
// The routines here check such datagrams, find the packet size and the first packet start, count lost
// datagrams, find the longest run without loss, measure the data rate and elapsed time from the time
// stamps, cut the run back into 188-byte packets, count packets per PID and convert a sample file into
// a plain ".ts" file. They hold no state and run on whatever thread calls them.
//
// Datagrams are held in a TBuffer: one contiguous block of 1460-byte slots with the length of each
// datagram, filled in arrival order. The sample and the live rate measurement use the same class
// (TByteBuffer is the same type), and the routines that the two once had in separate versions
// ("...Text" over byte strings, "...Bytes" over byte arrays) are one implementation over byte views.
#include "DVB_Globals.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Datagram layout
constexpr int DatagramSize = 1460;
constexpr int DatagramTSBytes = 1428;
constexpr int DatagramStampOffset = 1429;
constexpr int DatagramCounterOffset = 1435;
constexpr int DatagramTrailerOffset = 1454;
inline constexpr std::string_view DatagramTrailer = "VO-Ved";
// A datagram needs at least this many bytes to carry a counter.
constexpr int DatagramMinCounterSize = DatagramCounterOffset + 1;

constexpr int TSPacketSize = 188;
constexpr int TSPacketSize204 = 204;

// One datagram (or any byte string) as bytes.
using TDatagramBytes = std::span<const uint8_t>;

inline TDatagramBytes AsBytes(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// ---- The datagram container
//
// Slots are allocated up front (Reserve) so that a listener thread can store datagrams with Append
// without allocating. One thread appends; any thread may read Count() meanwhile (the count is published
// after the bytes, so slots below it are complete). Everything else (Reserve, Add, Rewind, Clear, moves,
// reading the bytes) is for one thread at a time, i.e. after the listener has stopped.
//
// A sample file is not copied into slots: LoadFile maps it read-only (the file's datagrams are the
// slots), or reads it in one call into fresh slots. A mapped buffer takes no Append; Add and Reserve
// first copy its datagrams into slots of their own. While a file is mapped it must not be shortened by
// anyone (the sample files this program writes are replaced by renaming, never cut in place).
class TBuffer {
public:
    // How LoadFile brings the file in: mapped with the pages populated at once, mapped with the pages
    // read ahead on first touch, or read in one call into fresh slots.
    enum class TLoadMode { MapPopulate, MapAdvise, ReadAll };
    static constexpr TLoadMode DefaultLoadMode = TLoadMode::MapPopulate;

    TBuffer() = default;
    ~TBuffer();
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;
    TBuffer(TBuffer&& other) noexcept;
    TBuffer& operator=(TBuffer&& other) noexcept;

    // Makes room for at least capacity datagrams, keeping those held; false when the memory cannot be
    // had (the buffer is then unchanged). With commit the new slots are written once, so that the
    // system really provides the memory now and not on the first Append of each page (for a listener
    // thread that must only copy).
    bool Reserve(int capacity, bool commit = false);
    int Capacity() const { return m_capacity; }

    // Replaces the contents with the datagrams of a sample file: file size div 1460 datagrams of 1460
    // bytes (a shorter tail is ignored). False when the file cannot be opened, mapped or read, or holds
    // more datagrams than an int counts; the buffer is then empty.
    bool LoadFile(const std::string& fileName, TLoadMode mode = DefaultLoadMode);
    bool IsMapped() const { return m_map != nullptr; }

    // Number of datagrams held; safe to call from another thread while one thread appends.
    int Count() const { return m_count.load(std::memory_order_acquire); }
    bool Empty() const { return Count() == 0; }

    // Stores one datagram (at most 1460 bytes of it) in the next slot without allocating; false (and
    // nothing stored) when every reserved slot is taken.
    bool Append(const void* data, size_t length);
    bool Append(std::string_view datagram) { return Append(datagram.data(), datagram.size()); }
    // Like Append, but grows the buffer when it is full (for building a buffer on one thread).
    bool Add(std::string_view datagram);

    // Datagram i (0-based) with its own length; an empty view outside 0..Count()-1.
    TDatagramBytes operator[](int i) const
    {
        if (i < 0 || i >= Count()) return {};
        return {m_base + static_cast<size_t>(i) * DatagramSize,
                m_lengths ? m_lengths[i] : static_cast<size_t>(DatagramSize)};
    }
    std::string_view Text(int i) const;

    // Forgets the datagrams but keeps the slots (for buffers that are filled again and again).
    void Rewind() { m_count.store(0, std::memory_order_release); }
    // Frees everything.
    void Clear();

    // The slots back to back (Count() x 1460 bytes; the bytes of a shorter datagram beyond its length
    // are undefined). Used to write a sample file in one piece when every datagram is 1460 bytes long.
    const uint8_t* SlotData() const { return m_base; }

private:
    void Unmap();

    std::unique_ptr<uint8_t[]> m_data;
    std::unique_ptr<uint16_t[]> m_lengths; // none: every datagram is 1460 bytes long (a mapped file)
    const uint8_t* m_base = nullptr;       // m_data or the mapping
    void* m_map = nullptr;
    size_t m_mapLength = 0;
    int m_capacity = 0; // slots Append may fill (0 for a mapped file)
    std::atomic<int> m_count{0};
};

using TByteBuffer = TBuffer;

// ---- The 188-byte TS packets of a sample
//
// Either packets of its own, back to back in one block (Add), or a view of the packets of datagrams
// first..last of a TBuffer as ExtractTSPackets cuts them (SetView): the sample's analysis works on the
// view with a TTSPacketCursor, in place. Count, operator[] and Data copy a view's packets into the
// list's own block on their first call (and keep them); the buffer must outlive the view.
class TTSPacketList {
public:
    int Count() const { return static_cast<int>(Own().size() / TSPacketSize); }
    bool Empty() const { return Own().empty(); }
    // Packet i (0-based), 188 bytes; an empty view outside 0..Count()-1.
    std::string_view operator[](int i) const;
    // Appends the 188 bytes at packet (a view is copied first).
    void Add(const uint8_t* packet)
    {
        Own();
        m_data.append(reinterpret_cast<const char*>(packet), TSPacketSize);
    }
    // Makes room for count packets in all.
    void Reserve(int count) { m_data.reserve(static_cast<size_t>(count < 0 ? 0 : count) * TSPacketSize); }
    void Clear();
    // All packets back to back (Count() x 188 bytes).
    const std::string& Data() const { return Own(); }

    // Makes the list a view of the packets of buffer's datagrams first..last cut at packet size size.
    void SetView(const TBuffer* buffer, int32_t first, int32_t last, int size);
    bool IsView() const { return m_view != nullptr; }
    // Copies a view's packets into the list's own block (the list stops being a view).
    void Materialise() { Own(); }

private:
    friend class TTSPacketCursor;
    const std::string& Own() const;

    mutable std::string m_data;
    mutable const TBuffer* m_view = nullptr;
    int32_t m_first = 0;
    int32_t m_last = -1;
    int m_size = 0;
};

// Walks the packets of a TTSPacketList in stream order without copying them: a view's packets are read
// in the datagrams (only a packet that crosses into the next datagram is joined, in the cursor), a list
// of its own is read in its block. Next gives 188 bytes or nullptr at the end; the bytes stay valid
// until the next call. Unget makes the next call give the same packet again.
class TTSPacketCursor {
public:
    explicit TTSPacketCursor(const TTSPacketList& list);
    const uint8_t* Next()
    {
        if (m_unget) m_unget = false;
        else m_current = Advance();
        return m_current;
    }
    // The next packet with sync byte 0x47 and the PID.
    const uint8_t* NextOfPID(uint16_t pid);
    void Unget() { m_unget = true; }

private:
    const uint8_t* Advance();
    const uint8_t* AdvanceOwn();

    const uint8_t* m_own = nullptr; // a list's own block ...
    size_t m_ownLeft = 0;
    const TBuffer* m_buffer = nullptr; // ... or a view's datagrams
    int32_t m_next = 0;
    int32_t m_last = -1;
    int m_size = 0;
    const uint8_t* m_datagram = nullptr; // datagram being cut, next packet at m_offset
    int m_offset = 0;
    int m_previous = -1; // counter of the last datagram cut
    int m_pendingLength = 0;
    std::array<uint8_t, TSPacketSize204> m_pending{};
    const uint8_t* m_current = nullptr;
    bool m_unget = false;
};

// ---- Per-PID packet counts and rates
struct TPIDRateRec {
    uint16_t PID = 0;
    int32_t Count = 0;   // packets
    double Rate = 0.0;   // kbit/s
};
using TPIDRateList = std::vector<TPIDRateRec>;

// ---- Single datagrams

// Index of the first byte equal to value at or after start, or -1.
int FindByte(uint8_t value, TDatagramBytes bytes, int start);

// A device datagram is exactly 1460 bytes long and ends with "VO-Ved".
bool IsDeviceDatagram(TDatagramBytes datagram);
inline bool IsDeviceDatagram(std::string_view datagram) { return IsDeviceDatagram(AsBytes(datagram)); }

// Byte 1435 of a 1460-byte datagram, else -1.
int GetDatagramCounter(TDatagramBytes datagram);
inline int GetDatagramCounter(std::string_view datagram) { return GetDatagramCounter(AsBytes(datagram)); }

// The time stamp of a 1460-byte datagram shifted right by one bit (units of 80 ns), else -1.
int64_t GetHalvedTimeStamp(TDatagramBytes datagram);

// TS packet size of a datagram: 204, 188, or -1 when no run of seven sync bytes starts in the first
// 205 bytes. The 204 test comes first.
int DetectPacketSizeText(TDatagramBytes datagram);
inline int DetectPacketSizeText(std::string_view datagram) { return DetectPacketSizeText(AsBytes(datagram)); }
inline int DetectPacketSizeBytes(TDatagramBytes datagram) { return DetectPacketSizeText(datagram); }

// Lowest position p <= 204 of a sync byte followed by six more at p + size x k; -1 when there is none.
int FindFirstPacketStart(TDatagramBytes datagram, int size);
inline int FindFirstPacketStart(std::string_view datagram, int size)
{
    return FindFirstPacketStart(AsBytes(datagram), size);
}

// ---- Datagram sequences

// Datagrams missing according to the counters of the datagrams of at least 1436 bytes, and that count
// in percent of the datagrams held. An empty buffer gives 100.0 and leaves lost alone.
double CountLostDatagrams(const TBuffer& buffer, int32_t& lost);

// The longest run of datagrams without a counter gap (the earliest of equally long runs). Datagrams
// shorter than 1436 bytes neither end nor extend a run. False (and 0, 0) for an empty buffer.
bool FindLosslessSpan(const TBuffer& buffer, int32_t& first, int32_t& last);
inline bool FindLosslessSpanBytes(const TByteBuffer& buffer, int32_t& first, int32_t& last)
{
    return FindLosslessSpan(buffer, first, last);
}

// Data rate in bit/s over datagrams first..last (-1: the whole buffer) from their halved time stamps,
// and the time the span covers in microseconds. Spans longer than 200001 datagrams are measured over
// their first 200001 datagrams. 0 (and elapsed 0) for an empty buffer, an index outside the buffer or
// first or last datagram not 1460 bytes long.
int64_t MeasureDataRate(const TBuffer& buffer, int32_t& elapsed, int32_t first = -1, int32_t last = -1);
inline int64_t MeasureDataRateBytes(const TByteBuffer& buffer, int32_t& elapsed, int32_t first = -1,
                                    int32_t last = -1)
{
    return MeasureDataRate(buffer, elapsed, first, last);
}

// The 188-byte packets of datagrams first..last in stream order (204-byte packets lose their last 16
// bytes); a packet that crosses into the next datagram is joined when the counters are consecutive.
// size 0: detect it in datagram first. False for an empty buffer (list unchanged), a size other than
// 188 or 204, or when a datagram of the range is not a device datagram (it is skipped).
bool ExtractTSPackets(const TBuffer& buffer, int32_t first, int32_t last, int size, TTSPacketList& list);

// Packets per PID in order of first appearance (Rate 0); the list is replaced.
void CountPacketsPerPID(const TTSPacketList& packets, TPIDRateList& list);

// Packets per PID counted in place in datagrams first..last (-1: whole buffer): every packet whose PID
// bytes lie in the datagram's TS bytes counts once, in the datagram where it starts. size 0: detect
// it in datagram first. False for no list, an empty buffer, or a size other than 188 or 204 (the list
// is then unchanged).
bool CountPIDPacketsBytes(const TByteBuffer& buffer, TPIDRateList* list, int32_t first, int size, int32_t last);

// Converts a sample file (".tss") into a plain transport-stream file: the 188-byte packets of the
// sample's longest loss-free run. False when a name is empty, the sample file is missing, the sample
// does not analyse as valid or the file cannot be written; the TS file is then left as it was. Defined
// in SampleClass.cpp, the unit above this one, since it works through a TTSSample.
bool ConvertSampleToTSFile(const std::string& sampleName, const std::string& tsName);

// ---- Table pages from a sample
//
// The packets of every section of one table (PID, table_id, optionally one table_id_extension) are
// collected from a sample's packet list into raw table pages, one page per extension; every section
// must arrive whole, incomplete pages are dropped, and each missing or incomplete table adds one line
// to AnalysisLog. The pages then go to a table family's LoadFromPages; they belong to the caller.

// Problems found by the collections, one line each; the input page empties it before an analysis and
// shows it afterwards. GUI thread only.
extern std::vector<std::string> AnalysisLog;

// Message texts of the collection (UTF-8, German defaults); the main window replaces them under the
// keys of their names. %s is the short section name of the table id.
namespace Remux_Utils_Texts {
extern std::string strsLessSectionsError;   // name
extern std::string strsLessSectionsWarning; // name, extension
extern std::string strsNoTableError;        // name
extern std::string strsNoTableWarning;      // name
extern std::string strsNoTableExErrorPMT;   // name, extension, PID
extern std::string strsNoTableExError;      // name, extension
extern std::string strsNoTableExWarning;    // name, extension
} // namespace Remux_Utils_Texts

// False (after the plain message "Filtering RPages PID %4.4x not implemented!") for PIDs 0x0002..0x000F
// and 0x0015..0x001F and for table ids other than 0x00..0x03, 0x40..0x42, 0x46, 0x7E and 0x7F.
bool IsTableFilterSupported(uint16_t pid, uint8_t tableId);
// IsTableFilterSupported, then CollectTablePagesOf; false when the filter is not supported (the pages
// are then untouched).
bool CollectTablePages(const TTSPacketList& packets, TRPageInfoArr& pages, uint16_t pid, uint16_t ext, uint8_t tableId);
// Adds the pages of the table (ext 0xFFFF: every extension) to pages. True when every page of the table
// is complete and, for the mandatory tables (PAT, PMT, NIT and SDT of the actual stream), at least one
// was found. A section whose packets do not all follow with consecutive counters is not taken (a later
// repetition may bring it whole); incomplete pages are logged and deleted. A section packed behind
// another one in a unit-start packet is found too: its page holds a copy of that packet whose
// pointer_field points at it.
bool CollectTablePagesOf(const TTSPacketList& packets, TRPageInfoArr& pages, uint16_t pid, uint16_t ext,
                         uint8_t tableId);
// Appends the line for a missing (notEnough false) or incomplete (true) table to AnalysisLog.
void LogTableReadError(bool isError, bool notEnough, uint16_t ext, uint16_t pid, uint8_t tableId);
