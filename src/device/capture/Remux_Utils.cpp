/*
 * Stores capture datagrams and turns them into transport stream facts. TBuffer keeps datagrams in
 * fixed-size slots, either in owned arrays or in a read-only file mapping. The datagram routines
 * read the sync bytes, counter and time stamp of one slot; the sequence routines use the counters
 * for loss and the stamps for rates over a range. ExtractTSPackets and TTSPacketCursor walk a
 * range the same way, joining packets split across consecutive datagrams, so a TTSPacketList can
 * hold either copies or only a view of the buffer. The cursor feeds per-PID counting and
 * CollectTablePagesOf, which gathers a table's sections into pages and writes missing or
 * incomplete tables to AnalysisLog.
 */
#include "Remux_Utils.h"

#include "CoreHooks.h"
#include "DVB_Const.h"
#include "DVB_Utils.h"
#include "DelphiFormat.h"
#include "Stream.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- TBuffer

TBuffer::~TBuffer()
{
    // Releases a file mapping here; the owned arrays are freed by their unique_ptrs.
    Unmap();
}

// Takes over the owned arrays or the mapping. The source is emptied below so that its destructor
// does not unmap a mapping that now belongs to this buffer.
TBuffer::TBuffer(TBuffer&& other) noexcept
    : m_data(std::move(other.m_data)), m_lengths(std::move(other.m_lengths)), m_base(other.m_base),
      m_map(other.m_map), m_mapLength(other.m_mapLength), m_capacity(other.m_capacity),
      m_count(other.m_count.load())
{
    other.m_base = nullptr;
    other.m_map = nullptr;
    other.m_mapLength = 0;
    other.m_capacity = 0;
    other.m_count.store(0);
}

TBuffer& TBuffer::operator=(TBuffer&& other) noexcept
{
    if (this != &other) {
        // The old mapping is released first; the old owned arrays are freed by the unique_ptr
        // assignments.
        Unmap();
        m_data = std::move(other.m_data);
        m_lengths = std::move(other.m_lengths);
        m_base = other.m_base;
        m_map = other.m_map;
        m_mapLength = other.m_mapLength;
        m_capacity = other.m_capacity;
        m_count.store(other.m_count.load());
        other.m_base = nullptr;
        other.m_map = nullptr;
        other.m_mapLength = 0;
        other.m_capacity = 0;
        other.m_count.store(0);
    }
    return *this;
}

void TBuffer::Unmap()
{
    if (m_map) ::munmap(m_map, m_mapLength);
    m_map = nullptr;
    m_mapLength = 0;
}

// Grows to at least capacity owned slots and keeps the stored datagrams; a request not above the
// capacity changes nothing. A mapped file counts as capacity 0, so any larger request copies it.
// For example, a mapped file of 1000 datagrams reserved with 16 gets 1000 owned slots, all with
// length DatagramSize, and the mapping is dropped. If allocation fails, it returns false and the
// buffer is unchanged.
bool TBuffer::Reserve(int capacity, bool commit)
{
    if (capacity <= m_capacity) return true;
    const int count = Count();
    // A mapped file has no slots of its own: its datagrams move into new ones.
    const size_t slots = static_cast<size_t>(std::max(capacity, count));
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[slots * DatagramSize]);
    std::unique_ptr<uint16_t[]> lengths(new (std::nothrow) uint16_t[slots]);
    if (!data || !lengths) return false;
    if (count > 0) {
        std::memcpy(data.get(), m_base, static_cast<size_t>(count) * DatagramSize);
        if (m_lengths) std::memcpy(lengths.get(), m_lengths.get(), static_cast<size_t>(count) * sizeof(uint16_t));
        else std::fill(lengths.get(), lengths.get() + count, static_cast<uint16_t>(DatagramSize));
    }
    // With commit, every unused slot behind the stored datagrams is written once with zeros.
    if (commit) {
        const size_t from = static_cast<size_t>(count) * DatagramSize;
        std::memset(data.get() + from, 0, slots * DatagramSize - from);
    }
    // Only after the copy, because m_base may point into the mapping that is released here.
    Unmap();
    m_data = std::move(data);
    m_lengths = std::move(lengths);
    m_base = m_data.get();
    m_capacity = static_cast<int>(slots);
    return true;
}

// Clear runs first, so every failed load leaves an empty buffer. A trailing part shorter than a
// datagram is ignored: a file of 10 datagrams and 5 bytes loads 10. A file shorter than one
// datagram loads nothing and returns true. A non-regular file, or one with more than INT32_MAX
// datagrams, returns false.
bool TBuffer::LoadFile(const std::string& fileName, TLoadMode mode)
{
    Clear();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Closes the descriptor on every return; a mapping made from it stays valid after the close.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int64_t datagrams = static_cast<int64_t>(st.st_size) / DatagramSize;
    if (datagrams > INT32_MAX) return false;
    if (datagrams == 0) return true;
    const size_t bytes = static_cast<size_t>(datagrams) * DatagramSize;

    if (mode == TLoadMode::ReadAll) {
        // Reads until every byte has arrived and retries after a signal. A file that ends early,
        // because it shrank after fstat, clears the buffer and fails.
        if (!Reserve(static_cast<int>(datagrams))) return false;
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::read(fd, m_data.get() + done, bytes - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Clear();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        // Reserve sets no lengths when nothing is stored yet, so every slot read from the file is
        // marked full here.
        std::fill(m_lengths.get(), m_lengths.get() + datagrams, static_cast<uint16_t>(DatagramSize));
    } else {
        // At a 2 MiB border, so that large folios of the page cache can be mapped whole: an address
        // range that much longer is reserved, the file mapped into it and the rest given back.
        constexpr size_t kAlign = size_t(2) << 20;
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        // mapped is bytes rounded up to whole pages: 5000 bytes with 4096-byte pages gives 8192.
        const size_t mapped = (bytes + page - 1) / page * page;
        void* area = ::mmap(nullptr, mapped + kAlign, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) return false;
        const uintptr_t from = reinterpret_cast<uintptr_t>(area);
        // start is the first 2 MiB border inside the reservation. If the area begins 0.5 MiB past
        // a border, start lies 1.5 MiB further on; then 1.5 MiB in front of the file and 0.5 MiB
        // behind it are given back.
        const uintptr_t start = (from + kAlign - 1) & ~(kAlign - 1);
        const int flags = MAP_PRIVATE | MAP_FIXED | (mode == TLoadMode::MapPopulate ? MAP_POPULATE : 0);
        // MAP_FIXED replaces that part of the reservation; if it fails, the whole reservation is
        // given back.
        void* map = ::mmap(reinterpret_cast<void*>(start), bytes, PROT_READ, flags, fd, 0);
        if (map == MAP_FAILED) {
            ::munmap(area, mapped + kAlign);
            return false;
        }
        if (start > from) ::munmap(area, start - from);
        if (const uintptr_t end = from + mapped + kAlign; end > start + mapped)
            ::munmap(reinterpret_cast<void*>(start + mapped), end - (start + mapped));
        // MapPopulate reads the pages in during mmap, and MapAdvise only hints sequential use;
        // other map modes do neither.
        if (mode == TLoadMode::MapAdvise) ::madvise(map, bytes, MADV_SEQUENTIAL | MADV_WILLNEED);
        m_map = map;
        m_mapLength = bytes;
        m_base = static_cast<const uint8_t*>(map);
        // Capacity 0 makes Append refuse a mapped buffer; Add first copies it into owned slots
        // through Reserve.
        m_capacity = 0;
    }
    // The count is published last with release, so a reader that loads it with acquire sees the
    // data behind it.
    m_count.store(static_cast<int>(datagrams), std::memory_order_release);
    return true;
}

// Only the writer changes the count, so a relaxed load is enough. The release store below
// publishes the slot bytes and length before the new count. A datagram longer than DatagramSize
// keeps only its first DatagramSize bytes. A full buffer returns false and does not grow.
bool TBuffer::Append(const void* data, size_t length)
{
    const int count = m_count.load(std::memory_order_relaxed);
    if (count >= m_capacity) return false;
    const size_t n = std::min(length, static_cast<size_t>(DatagramSize));
    uint8_t* slot = m_data.get() + static_cast<size_t>(count) * DatagramSize;
    if (n > 0) std::memcpy(slot, data, n);
    m_lengths[count] = static_cast<uint16_t>(n);
    m_count.store(count + 1, std::memory_order_release);
    return true;
}

bool TBuffer::Add(std::string_view datagram)
{
    if (Count() >= m_capacity) {
        // Growth goes to at least 16 slots, then doubles up to 2^29 slots, then adds 2^20 each
        // time: 16, 32, 64 and so on. The max with Count() + 1 covers a mapped buffer, whose
        // capacity 0 lies below its count.
        const int grown = m_capacity < 16 ? 16 : (m_capacity > (1 << 29) ? m_capacity + (1 << 20) : m_capacity * 2);
        if (!Reserve(std::max(grown, Count() + 1))) return false;
    }
    return Append(datagram);
}

// The view points into the slot and holds until the buffer is cleared, grown or reloaded.
std::string_view TBuffer::Text(int i) const
{
    const TDatagramBytes d = (*this)[i];
    return {reinterpret_cast<const char*>(d.data()), d.size()};
}

// Drops the owned slots and any mapping; afterwards Append refuses until Reserve or Add provides
// slots.
void TBuffer::Clear()
{
    Unmap();
    m_data.reset();
    m_lengths.reset();
    m_base = nullptr;
    m_capacity = 0;
    m_count.store(0);
}

// ---- TTSPacketList

std::string_view TTSPacketList::operator[](int i) const
{
    // Packets are stored back to back, TSPacketSize bytes each; an index outside the list gives an
    // empty view.
    if (i < 0 || i >= Count()) return {};
    return std::string_view(m_data).substr(static_cast<size_t>(i) * TSPacketSize, TSPacketSize);
}

void TTSPacketList::Clear()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_view = nullptr;
}

// Keeps only the range, not the packets: buffer must stay alive and unchanged while the view is
// used. Size 0 means the size is detected from datagram first when the packets are walked.
void TTSPacketList::SetView(const TBuffer* buffer, int32_t first, int32_t last, int size)
{
    Clear();
    m_view = buffer;
    m_first = first;
    m_last = last;
    m_size = size;
}

// Extracts into a temporary list and moves its bytes in, turning the view into owned packets; from
// then on the buffer is no longer read. A range that yields nothing leaves the list empty.
const std::string& TTSPacketList::Own() const
{
    if (m_view) {
        TTSPacketList copy;
        ExtractTSPackets(*m_view, m_first, m_last, m_size, copy);
        m_data = std::move(copy.m_data);
        m_view = nullptr;
    }
    return m_data;
}

// ---- Single datagrams

namespace {

constexpr uint8_t kSync = 0x47;
// Six further sync bytes must follow a packet start; the last of them at most at offset 1428.
constexpr int kSyncRun = 6;
// A start p counts only if p + kSyncSpan fits in the TS bytes, so the same start limit holds for
// both packet sizes.
constexpr int kSyncSpan = TSPacketSize204 * kSyncRun; // 1224

// True when the bytes at p + size x k (k = 1..6) are all sync bytes.
bool HasSyncRun(TDatagramBytes d, int p, int size)
{
    // Example with size 188 and p 10: the bytes at 198, 386, 574, 762, 950 and 1138 must each be
    // 0x47. An index past the datagram fails the test.
    for (int k = 1; k <= kSyncRun; ++k) {
        const size_t idx = static_cast<size_t>(p) + static_cast<size_t>(size) * k;
        if (idx >= d.size() || d[idx] != kSync) return false;
    }
    return true;
}

int GapAfter(int counter, int previous)
{
    // Counts the datagrams missing between two counters, modulo 256. Previous 254 and counter 1
    // give 2 (255 and 0 are missing), consecutive counters give 0, and a repeated counter gives
    // 255.
    return (counter - previous - 1) & 0xFF;
}

// Counter of a datagram long enough to carry one, else -1 (any length, unlike GetDatagramCounter).
int CounterOf(TDatagramBytes d)
{
    return d.size() >= static_cast<size_t>(DatagramMinCounterSize) ? d[DatagramCounterOffset] : -1;
}

// Resolves the first/last arguments of the range routines: first below 0 means 0; last below 0, below
// first or beyond the buffer means the last index. False when first lies beyond the buffer.
bool ResolveRange(int count, int32_t& first, int32_t& last)
{
    // Example with count 10: first -3 and last 20 become 0 and 9, while first 12 fails.
    if (first < 0) first = 0;
    if (last < 0 || last < first || last >= count) last = count - 1;
    return first < count;
}

// Per-PID counting in order of first appearance, with an index per PID instead of a search.
class TPIDCounter {
public:
    // The constructor empties the list, so each counting run starts from zero. m_index maps each
    // of the 0x2000 PIDs to its position in the list and holds -1 until the PID is first seen.
    explicit TPIDCounter(TPIDRateList& list) : m_list(list)
    {
        m_list.clear();
        m_index.fill(-1);
    }
    void Count(uint8_t hi, uint8_t lo)
    {
        // Only the low 13 bits of the two header bytes form the PID; the flag bits in hi are
        // dropped.
        const uint16_t pid = static_cast<uint16_t>(((hi << 8) | lo) & 0x1FFF);
        int32_t& idx = m_index[pid];
        if (idx < 0) {
            idx = static_cast<int32_t>(m_list.size());
            m_list.push_back(TPIDRateRec{pid, 0, 0.0});
        }
        ++m_list[static_cast<size_t>(idx)].Count;
    }

private:
    TPIDRateList& m_list;
    std::array<int32_t, 0x2000> m_index;
};

} // namespace

int FindByte(uint8_t value, TDatagramBytes bytes, int start)
{
    // A start outside the bytes gives -1, as does no hit; the result is an offset from the
    // beginning of bytes, not from start.
    if (start < 0 || static_cast<size_t>(start) >= bytes.size()) return -1;
    const void* hit = std::memchr(bytes.data() + start, value, bytes.size() - static_cast<size_t>(start));
    return hit ? static_cast<int>(static_cast<const uint8_t*>(hit) - bytes.data()) : -1;
}

bool IsDeviceDatagram(TDatagramBytes datagram)
{
    // Only a datagram of exactly DatagramSize whose trailer bytes match DatagramTrailer qualifies.
    return datagram.size() == static_cast<size_t>(DatagramSize) &&
           std::memcmp(datagram.data() + DatagramTrailerOffset, DatagramTrailer.data(), DatagramTrailer.size()) == 0;
}

int GetDatagramCounter(TDatagramBytes datagram)
{
    return datagram.size() == static_cast<size_t>(DatagramSize) ? datagram[DatagramCounterOffset] : -1;
}

int64_t GetHalvedTimeStamp(TDatagramBytes datagram)
{
    // Reads the 32-bit stamp little-endian and shifts it right once, so the result lies in
    // 0..2^31-1 and -1 can only mean a datagram of the wrong size. Example: bytes 10 00 00 00 give
    // 16, halved to 8.
    if (datagram.size() != static_cast<size_t>(DatagramSize)) return -1;
    const uint8_t* p = datagram.data() + DatagramStampOffset;
    const uint32_t stamp = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int64_t>(stamp >> 1);
}

int DetectPacketSizeText(TDatagramBytes datagram)
{
    // Each sync byte is tried as a start, earliest first. Once a candidate lies so late that six
    // more 204-byte packets cannot follow within the TS bytes, detection gives up with -1. 204 is
    // tried before 188, so a start that passes both tests reports 204.
    for (int p = FindByte(kSync, datagram, 0); p >= 0; p = FindByte(kSync, datagram, p + 1)) {
        if (p + kSyncSpan > DatagramTSBytes) return -1;
        if (HasSyncRun(datagram, p, TSPacketSize204)) return TSPacketSize204;
        if (HasSyncRun(datagram, p, TSPacketSize)) return TSPacketSize;
    }
    return -1;
}

int FindFirstPacketStart(TDatagramBytes datagram, int size)
{
    // Uses the same candidate walk and the same start limit as DetectPacketSizeText, but for one
    // given size.
    if (size <= 0) return -1;
    for (int p = FindByte(kSync, datagram, 0); p >= 0 && p + kSyncSpan <= DatagramTSBytes;
         p = FindByte(kSync, datagram, p + 1)) {
        if (HasSyncRun(datagram, p, size)) return p;
    }
    return -1;
}

// ---- Datagram sequences

double CountLostDatagrams(const TBuffer& buffer, int32_t& lost)
{
    // Sums the gaps between successive counters, skipping datagrams too short to carry one, and
    // returns lost as a percentage of all datagrams: 10 lost among 1000 gives 1.0. The result can
    // exceed 100. An empty buffer returns 100 and leaves lost as it was.
    const int count = buffer.Count();
    if (count == 0) return 100.0;
    int64_t total = 0;
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        const int counter = CounterOf(buffer[i]);
        if (counter < 0) continue;
        if (previous >= 0) total += GapAfter(counter, previous);
        previous = counter;
    }
    lost = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    return static_cast<double>(static_cast<long double>(lost) / count * 100);
}

bool FindLosslessSpan(const TBuffer& buffer, int32_t& first, int32_t& last)
{
    // first and last bound the longest run whose counters follow without a gap; a datagram without
    // a counter neither breaks nor ends a run. Counters 5, 6, 7, 9, 10 give 0..2, because the gap
    // before 9 starts a new, shorter run. Of equal runs the earliest is kept, since keepBest needs
    // a strictly longer one. An empty buffer returns false; a buffer with no counter at all
    // returns true with 0..0.
    first = 0;
    last = 0;
    const int count = buffer.Count();
    if (count == 0) return false;
    int start = 0;
    while (start < count && CounterOf(buffer[start]) < 0) ++start;
    if (start == count) return true;

    // runFirst starts at 0, so the datagrams in front of the first counter belong to the first
    // run.
    int runFirst = 0;
    int runLast = start;
    int previous = CounterOf(buffer[start]);
    auto keepBest = [&] {
        if (runLast - runFirst > last - first) {
            first = runFirst;
            last = runLast;
        }
    };
    for (int i = start + 1; i < count; ++i) {
        const int counter = CounterOf(buffer[i]);
        if (counter < 0) continue;
        if (GapAfter(counter, previous) > 0) {
            keepBest();
            runFirst = i;
        }
        runLast = i;
        previous = counter;
    }
    keepBest();
    return true;
}

int64_t MeasureDataRate(const TBuffer& buffer, int32_t& elapsed, int32_t first, int32_t last)
{
    // A longer range has its stamps compared over its first 200001 datagrams only, and its elapsed
    // time is extrapolated from that rate.
    constexpr int32_t kMaxSpan = 200000;
    elapsed = 0;
    const int count = buffer.Count();
    if (count == 0) return 0;
    // -1 selects a buffer end; any other out-of-range or reversed bound returns 0 with elapsed 0.
    if (first == -1) first = 0;
    if (last == -1) last = count - 1;
    if (first < 0 || last >= count || last < first) return 0;

    int32_t measureLast = last;
    const bool cut = last - first > kMaxSpan;
    if (cut) measureLast = first + kMaxSpan;

    const int64_t t1 = GetHalvedTimeStamp(buffer[first]);
    int64_t t2 = GetHalvedTimeStamp(buffer[measureLast]);
    if (t1 < 0 || t2 < 0) return 0;
    // The halved stamps wrap at 2^31, so an earlier stamp at the end means one wrap in between. A
    // zero difference becomes 1 so that the division below has a divisor.
    if (t1 > t2) t2 += int64_t(1) << 31;
    int64_t e = t2 - t1;
    if (e == 0) e = 1;

    // TS bytes of the datagrams first..last per 80 ns unit, times 100: bytes per 0.8 us, i.e. Mbit/s.
    const long double r = static_cast<long double>(measureLast - first + 1) * DatagramTSBytes / e * 100;
    // elapsed is in microseconds, from e units of 80 ns: e = 1,000,000 gives 10000 x 8 = 80,000.
    // Because e / 100 truncates first, e = 150 gives 8, not 12. In the cut case, elapsed is the
    // bits of the whole range divided by the rate in Mbit/s. The return value is the rate in
    // bit/s.
    if (!cut)
        elapsed = static_cast<int32_t>((e / 100) * 8);
    else
        elapsed = static_cast<int32_t>(std::min<long double>(
            std::nearbyintl(static_cast<long double>(last - first + 1) * DatagramTSBytes / r * 8), INT32_MAX));
    return static_cast<int64_t>(std::nearbyintl(r * 1000 * 1000));
}

bool ExtractTSPackets(const TBuffer& buffer, int32_t first, int32_t last, int size, TTSPacketList& list)
{
    // Copies, in order, the packets of the device datagrams in first..last into list. Other
    // datagrams are skipped and make the result false, even though the list is filled from the
    // rest. An empty buffer returns false and leaves the list as it was. A range beyond the
    // buffer, or a size other than 188 or 204 after detection, returns false with an empty list.
    const int count = buffer.Count();
    if (count == 0) return false;
    list.Clear();
    if (!ResolveRange(count, first, last)) return false;
    if (size == 0) size = DetectPacketSizeText(buffer[first]);
    if (size != TSPacketSize && size != TSPacketSize204) return false;
    // Reserves room for the most packets the range can hold, plus one, capped so that the byte
    // count fits an int.
    list.Reserve(static_cast<int>(std::min<int64_t>(
        (static_cast<int64_t>(last) - first + 1) * DatagramTSBytes / size + 1, INT32_MAX / TSPacketSize)));

    std::array<uint8_t, TSPacketSize204> pending{};
    int pendingLength = 0;
    int previous = -1;
    bool allDevice = true;
    for (int i = first; i <= last; ++i) {
        const TDatagramBytes d = buffer[i];
        if (!IsDeviceDatagram(d)) {
            allDevice = false;
            continue;
        }
        const int p = FindFirstPacketStart(d, size);
        if (p < 0) continue;
        const int counter = d[DatagramCounterOffset];
        // A packet split between two datagrams is joined only when the next datagram directly
        // follows (counter + 1) and its bytes before the first start complete the held tail. For
        // example, a 148-byte tail and p = 40 make one 188-byte packet. A skipped datagram in
        // between breaks the counter step, so no tail is joined across it.
        if (p > 0 && previous >= 0 && ((counter - previous) & 0xFF) == 1 && pendingLength + p == size) {
            std::memcpy(pending.data() + pendingLength, d.data(), static_cast<size_t>(p));
            list.Add(pending.data());
        }
        // The bytes after the last whole packet are held as the tail for the next datagram; a
        // datagram that ends on a packet border leaves no tail.
        for (int o = p; o < DatagramTSBytes; o += size) {
            if (DatagramTSBytes - o < size) {
                pendingLength = DatagramTSBytes - o;
                std::memcpy(pending.data(), d.data() + o, static_cast<size_t>(pendingLength));
            } else {
                list.Add(d.data() + o);
                pendingLength = 0;
            }
        }
        previous = counter;
    }
    return allDevice;
}

// ---- TTSPacketCursor

TTSPacketCursor::TTSPacketCursor(const TTSPacketList& list)
{
    // An owned list is walked directly over its stored packets.
    if (!list.m_view) {
        m_own = reinterpret_cast<const uint8_t*>(list.m_data.data());
        m_ownLeft = list.m_data.size() / TSPacketSize;
        return;
    }
    // The same range and size checks as ExtractTSPackets: nothing to walk where it would give nothing.
    const TBuffer& buffer = *list.m_view;
    const int count = buffer.Count();
    int32_t first = list.m_first;
    int32_t last = list.m_last;
    if (count == 0 || !ResolveRange(count, first, last)) return;
    const int size = list.m_size == 0 ? DetectPacketSizeText(buffer[first]) : list.m_size;
    if (size != TSPacketSize && size != TSPacketSize204) return;
    m_buffer = &buffer;
    m_next = first;
    m_last = last;
    m_size = size;
}

const uint8_t* TTSPacketCursor::AdvanceOwn()
{
    if (m_ownLeft == 0) return nullptr;
    const uint8_t* p = m_own;
    m_own += TSPacketSize;
    --m_ownLeft;
    return p;
}

// The packets of the datagrams in the order ExtractTSPackets adds them.
const uint8_t* TTSPacketCursor::Advance()
{
    // Whole packets are returned as pointers into the buffer, and a joined packet as a pointer
    // into m_pending. A later tail rewrites m_pending, so a joined packet is valid only until the
    // cursor advances again.
    if (!m_buffer) return AdvanceOwn();
    for (;;) {
        if (m_datagram) {
            if (m_offset < DatagramTSBytes) {
                const int o = m_offset;
                m_offset += m_size;
                if (DatagramTSBytes - o >= m_size) {
                    m_pendingLength = 0;
                    return m_datagram + o;
                }
                // A short tail is held, not returned; the loop then finds the datagram used up and
                // moves to the next one.
                m_pendingLength = DatagramTSBytes - o;
                std::memcpy(m_pending.data(), m_datagram + o, static_cast<size_t>(m_pendingLength));
                continue;
            }
            m_datagram = nullptr;
        }
        if (m_next > m_last) return nullptr;
        const TDatagramBytes d = (*m_buffer)[m_next++];
        if (!IsDeviceDatagram(d)) continue;
        const int p = FindFirstPacketStart(d, m_size);
        if (p < 0) continue;
        const int counter = d[DatagramCounterOffset];
        // Uses the same join test as ExtractTSPackets. The joined packet comes before the whole
        // packets of this datagram, matching the order there.
        const bool join = p > 0 && m_previous >= 0 && ((counter - m_previous) & 0xFF) == 1 && m_pendingLength + p == m_size;
        m_previous = counter;
        m_datagram = d.data();
        m_offset = p;
        if (join) {
            std::memcpy(m_pending.data() + m_pendingLength, d.data(), static_cast<size_t>(p));
            return m_pending.data();
        }
    }
}

// Splits pid into the PID bytes of a packet header: 0x0123 gives hi 0x01 and lo 0x23. Packets
// without a sync byte are passed over. A pid above 0x1FFF never matches, because only five bits of
// byte 1 are compared.
const uint8_t* TTSPacketCursor::NextOfPID(uint16_t pid)
{
    const uint8_t hi = static_cast<uint8_t>(pid >> 8);
    const uint8_t lo = static_cast<uint8_t>(pid & 0xFF);
    for (const uint8_t* p = Next(); p; p = Next())
        if (p[0] == 0x47 && p[2] == lo && (p[1] & 0x1F) == hi) return p;
    return nullptr;
}

// Counts every packet the cursor yields, with or without a sync byte, listing the PIDs in order of
// first appearance.
void CountPacketsPerPID(const TTSPacketList& packets, TPIDRateList& list)
{
    TPIDCounter counter(list);
    TTSPacketCursor cursor(packets);
    for (const uint8_t* p = cursor.Next(); p; p = cursor.Next()) counter.Count(p[1], p[2]);
}

// Counts straight from the datagrams, with no device check and no joining. A full-size datagram is
// scanned only over its TS bytes and a shorter one is scanned whole. A packet cut off at the end
// still counts if its two PID bytes are there. Size 0 is detected by DetectPacketSizeBytes from
// datagram first.
bool CountPIDPacketsBytes(const TByteBuffer& buffer, TPIDRateList* list, int32_t first, int size, int32_t last)
{
    const int count = buffer.Count();
    if (!list || count == 0) return false;
    if (!ResolveRange(count, first, last)) return false;
    if (size == 0) size = DetectPacketSizeBytes(buffer[first]);
    if (size != TSPacketSize && size != TSPacketSize204) return false;

    TPIDCounter counter(*list);
    for (int i = first; i <= last; ++i) {
        const TDatagramBytes d = buffer[i];
        const int p = FindFirstPacketStart(d, size);
        if (p < 0) continue;
        const size_t tsLength = d.size() == static_cast<size_t>(DatagramSize) ? DatagramTSBytes : d.size();
        for (size_t o = static_cast<size_t>(p); o + 2 < tsLength; o += static_cast<size_t>(size))
            counter.Count(d[o + 1], d[o + 2]);
    }
    return true;
}

// ---- Table pages from a sample

std::vector<std::string> AnalysisLog;

namespace Remux_Utils_Texts {
// Format strings for LogTableReadError: %s takes the table's short name, and %4.4x takes the
// extension and, for the PMT, the PID.
std::string strsLessSectionsError = "Fehler: Nicht genügend RPages zum Lesen der %s ";
std::string strsLessSectionsWarning = "Warnung: Nicht genügend RPages zum Lesen der %s ID 0x%4.4x";
std::string strsNoTableError = "Fehler: Tabelle %s nicht vorhanden";
std::string strsNoTableWarning = "Warnung: Tabelle %s nicht vorhanden";
std::string strsNoTableExErrorPMT = "Fehler: Tabelle %s ID 0x%4.4x (PID 0x%4.4x) nicht vorhanden";
std::string strsNoTableExError = "Fehler: Tabelle %s ID 0x%4.4x nicht vorhanden";
std::string strsNoTableExWarning = "Warnung: Tabelle %s ID 0x%4.4x nicht vorhanden";
} // namespace Remux_Utils_Texts

namespace {

// An extension value that matches pages of every extension; the log line then leaves the extension
// out.
constexpr uint16_t kAnyExt = 0xFFFF;

// A missing table with one of these ids makes CollectTablePagesOf return false; any other missing
// table is not reported.
bool IsMandatoryTable(uint8_t tableId)
{
    return tableId == DVB_Const::TID_PAT || tableId == DVB_Const::TID_PMT || tableId == DVB_Const::TID_NIT_Actual ||
           tableId == DVB_Const::TID_SDT_Actual;
}

// The views of a unit-start packet, one per section of the table id that starts in it: the packet
// itself for the section at its pointer target, and for every further section packed behind another
// one in the same packet a copy whose pointer_field points at that section (the bytes in front of
// it are then the ends of the sections before, as for any section that follows a tail). The section
// routines and the table decode read only the section at the pointer target, so without these views
// a table whose section sits behind another one (NIT actual behind NIT other, SDT behind BAT, a PMT
// behind the PMT of another programme on a shared PID) would never be found.
std::vector<std::string> SectionStartViews(const std::string& packet, uint8_t tableId)
{
    std::vector<std::string> views;
    // x - 1 is the offset of the table_id, so x <= 0 means no section starts in the packet and no
    // view is made.
    const int x = GetSectionStartIdx(packet, kAnyExt);
    if (x <= 0) return views;
    const int a = GetAdaptationFieldSize(packet);
    const int pointerAt = 4 + a;     // 0-based offset of the pointer_field
    const int firstStart = pointerAt + 1; // 0-based offset the pointer_field counts from
    views.push_back(packet);
    const auto* b = reinterpret_cast<const uint8_t*>(packet.data());
    // p: 0-based offset of a section's table_id; its section_length needs the two bytes after it.
    for (int p = x - 1; p + 2 < TSPacketSize;) {
        // next is the offset just behind the section: its table_id, two length bytes and
        // section_length bytes. A section at 5 with length 0x20 ends before 40.
        const int next = p + 3 + (((b[p + 1] & 0x0F) << 8) | b[p + 2]);
        if (next >= TSPacketSize || b[next] == 0xFF) break; // the last section, or stuffing behind it
        // A view is made only where pointer_field can still reach the section. With no adaptation
        // field, pointerAt is 4 and firstStart 5, so a section at 40 gets pointer 35 and one
        // beyond 260 is left out.
        if (b[next] == tableId && next - firstStart <= 0xFF) {
            std::string view = packet;
            view[static_cast<size_t>(pointerAt)] = static_cast<char>(next - firstStart);
            views.push_back(std::move(view));
        }
        p = next;
    }
    return views;
}

} // namespace

// Refuses, with a message to the user, PIDs 0x0002..0x000F and 0x0015..0x001F, and any table id
// outside 0x00..0x03, 0x40..0x42, 0x46, 0x7E and 0x7F.
bool IsTableFilterSupported(uint16_t pid, uint8_t tableId)
{
    const bool pidReserved = (pid >= 0x0002 && pid <= 0x000F) || (pid >= 0x0015 && pid <= 0x001F);
    const bool tidKnown = tableId <= 0x03 || (tableId >= 0x40 && tableId <= 0x42) || tableId == 0x46 ||
                          tableId == 0x7E || tableId == 0x7F;
    if (pidReserved || !tidKnown) {
        CoreHooks::ShowPlainMessage(DFormat("Filtering RPages PID %4.4x not implemented!", pid));
        return false;
    }
    return true;
}

bool CollectTablePages(const TTSPacketList& packets, TRPageInfoArr& pages, uint16_t pid, uint16_t ext, uint8_t tableId)
{
    if (!IsTableFilterSupported(pid, tableId)) return false;
    // CollectTablePagesOf does the work without the filter check.
    return CollectTablePagesOf(packets, pages, pid, ext, tableId);
}

bool CollectTablePagesOf(const TTSPacketList& packets, TRPageInfoArr& pages, uint16_t pid, uint16_t ext,
                         uint8_t tableId)
{
    // Only the packets of the PID with a sync byte matter: the others are skipped between a section's
    // packets as well.
    TTSPacketCursor cursor(packets);
    // Only for this PID and table id does the scan go on after a page is complete; every other
    // table stops at the first page whose sections are all present.
    const bool scanAll = pid == DVB_Const::PID_SDT && tableId == DVB_Const::TID_SDT_Other;
    bool done = false;
    for (const uint8_t* start = cursor.NextOfPID(pid); start && !done; start = cursor.NextOfPID(pid)) {
        // Sections start only in packets with payload_unit_start_indicator set; other packets are
        // read only as continuations below.
        if ((start[1] & 0x40) == 0) continue;
        // Only the last section starting in a packet can run on into the next packets, so the views
        // are taken in order and the cursor moves on only for the last one.
        for (const std::string& packet : SectionStartViews(std::string(reinterpret_cast<const char*>(start), TSPacketSize), tableId)) {
            if (!IsSectionOf(packet, pid, tableId, ext)) continue;
            const int cc = GetContinuityCounter(packet);
            const int sn = GetSectionNumber(packet, ext);
            const int lsn = GetLastSectionNumber(packet, ext);
            const uint16_t x = GetSectionExtension(packet, ext);
            const int n = GetSectionPacketCount(packet, ext);
            if (cc > 15 || sn < 0 || lsn < 0 || sn > lsn || n < 1) continue;

            int index = -1;
            // A page is kept for each PID, table id and extension seen; its first section fixes
            // the section count as last_section_number + 1.
            if (!FindPage(pages, pid, tableId, x, index)) {
                index = AddPage({pid, tableId, x}, pages);
                pages[static_cast<size_t>(index)]->SetSectionCount(lsn + 1);
            }
            TRPageInfo& page = *pages[static_cast<size_t>(index)];
            if (!page.IsSectionPresent(sn)) {
                const size_t before = page.Packets.size();
                // A packet that ended the previous section and starts this one is in the page already.
                if (page.Packets.empty() || page.Packets.back() != packet) page.Packets.push_back(packet);
                int further = 0;
                const uint8_t* q = nullptr;
                // The continuity counter must rise by one modulo 16 for each further packet, so
                // after cc 15 the next packet must carry 0.
                while (further < n - 1 && (q = cursor.NextOfPID(pid)) != nullptr) {
                    // The next packet of the PID must carry the next counter; anything else means the
                    // section lost a packet, and that packet may start a section of its own.
                    if ((q[3] & 0x0F) != (cc + further + 1) % 16) {
                        cursor.Unget();
                        break;
                    }
                    page.Packets.emplace_back(reinterpret_cast<const char*>(q), TSPacketSize);
                    ++further;
                }
                // An incomplete section has its packets taken out again, so a page only ever holds
                // whole sections.
                const bool whole = further == n - 1;
                if (!whole) page.Packets.resize(before); // a later repetition may bring it whole
                page.SetSectionPresent(sn, whole);
                // The section's last packet may start the next section: look at it again.
                if (whole && further > 0 && (q[1] & 0x40) != 0) cursor.Unget();
            }
            if (!scanAll && page.AllSectionsPresent()) {
                done = true;
                break;
            }
        }
    }

    // If nothing of this PID, table id and extension was found (any extension with kAnyExt), only
    // mandatory tables fail, and a missing NIT actual is logged as a warning, not an error.
    bool any = false;
    for (const auto& p : pages)
        if (p && p->PID == pid && p->TID == tableId && (ext == kAnyExt || p->Ext == ext)) {
            any = true;
            break;
        }
    if (!any) {
        if (!IsMandatoryTable(tableId)) return true;
        LogTableReadError(tableId != DVB_Const::TID_NIT_Actual, false, ext, pid, tableId);
        return false;
    }

    bool result = true;
    const bool goOn = tableId == DVB_Const::TID_NIT_Other || tableId == DVB_Const::TID_SDT_Other;
    // Each incomplete page of this PID and table id, whatever its extension, is logged and
    // deleted, and k is not advanced after a deletion. NIT other and SDT other go through all of
    // them, while every other table stops after the first. Incomplete NIT actual, NIT other and
    // SDT other pages are warnings; all others are errors.
    for (size_t k = 0; k < pages.size();) {
        const TRPageInfo* p = pages[k].get();
        if (!p || p->PID != pid || p->TID != tableId || p->AllSectionsPresent()) {
            ++k;
            continue;
        }
        const bool isError = tableId != DVB_Const::TID_NIT_Actual && tableId != DVB_Const::TID_NIT_Other &&
                             tableId != DVB_Const::TID_SDT_Other;
        LogTableReadError(isError, true, p->Ext, pid, tableId);
        DeletePage(pages, static_cast<int>(k));
        result = false;
        if (!goOn) break;
    }
    return result;
}

// Chooses the format by severity and by notEnough (incomplete) versus missing. The warning for an
// incomplete page names the extension but the error does not, and a missing-PMT error also names
// the PID. The line is appended to AnalysisLog.
void LogTableReadError(bool isError, bool notEnough, uint16_t ext, uint16_t pid, uint8_t tableId)
{
    using namespace Remux_Utils_Texts;
    const std::string name = TableIdToSectionShortName(tableId);
    std::string line;
    if (isError) {
        if (notEnough) line = DFormat(strsLessSectionsError, name);
        else if (ext == kAnyExt) line = DFormat(strsNoTableError, name);
        else if (tableId == DVB_Const::TID_PMT) line = DFormat(strsNoTableExErrorPMT, name, ext, pid);
        else line = DFormat(strsNoTableExError, name, ext);
    } else {
        if (notEnough) line = DFormat(strsLessSectionsWarning, name, ext);
        else if (ext == kAnyExt) line = DFormat(strsNoTableWarning, name);
        else line = DFormat(strsNoTableExWarning, name, ext);
    }
    AnalysisLog.push_back(std::move(line));
}
