/*
 * Streams a transport-stream source as capture datagrams over UDP to a loopback port from one
 * worker thread. Sources and settings live under m_mutex; Start takes a copy of both and hands it
 * to Run, so later changes only reach the next stream. Run paces datagram n to start + n × 11424 /
 * rate seconds and waits on the condition variable, so StopLocked can wake it and join at once.
 * DatagramFor derives each datagram only from n and the settings, which lets tests rebuild any
 * datagram through DatagramOf. m_control keeps Start and Stop from overlapping, so at most one
 * worker runs.
 */
#include "EmulatorStreamer.h"

#include "DeviceEmulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// TS bytes fill 0..1427; the stamp's four bytes take 1429..1432, and the six trailer bytes at 1454
// end exactly at byte 1459.
constexpr int kStampOffset = 1429;
constexpr int kCounterOffset = 1435;
constexpr int kTrailerOffset = 1454;
// SetSourceFile refuses a larger file before it allocates anything.
constexpr size_t kMaxSourceBytes = 256u * 1024 * 1024;

// Needs seven packets of bytes with 0x47 at each packet start. For example, 188-byte packets need
// at least 1316 bytes, so a shorter source matches neither size.
bool HasSyncRun(std::string_view ts, size_t size)
{
    constexpr size_t kRun = 7;
    if (ts.size() < size * kRun) return false;
    for (size_t k = 0; k < kRun; ++k)
        if (static_cast<uint8_t>(ts[k * size]) != 0x47) return false;
    return true;
}

// The source cut to whole packets ("" when not one packet is there).
std::string WholePackets(std::string ts)
{
    const size_t size = static_cast<size_t>(EmulatorStreamer::SourcePacketSize(ts));
    // For example, 1000 bytes of 188-byte packets keep 940 bytes. Fewer than 188 bytes leave "",
    // which SetSourceData refuses.
    ts.resize(ts.size() / size * size);
    return ts;
}

} // namespace

EmulatorStreamer::~EmulatorStreamer()
{
    Stop();
}

int EmulatorStreamer::SourcePacketSize(std::string_view ts)
{
    if (HasSyncRun(ts, 188)) return 188;
    if (HasSyncRun(ts, 204)) return 204;
    return 188;
}

bool EmulatorStreamer::SetSourceFile(int selection, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, so it is refused along with empty files.
    if (size <= 0 || static_cast<uint64_t>(size) > kMaxSourceBytes) return false;
    in.seekg(0);
    std::string data(static_cast<size_t>(size), '\0');
    if (!in.read(data.data(), size)) return false;
    return SetSourceData(selection, std::move(data));
}

bool EmulatorStreamer::SetSourceData(int selection, std::string tsBytes)
{
    std::string whole = WholePackets(std::move(tsBytes));
    if (whole.empty()) return false;
    std::lock_guard lock(m_mutex);
    // Replaces the selection's earlier source; a running stream keeps its own copy.
    m_sources[selection] = std::move(whole);
    return true;
}

void EmulatorStreamer::SetRate(double bitsPerSecond)
{
    // The negated tests also drop NaN. Any rate outside (1000, 1e10) leaves the current rate
    // unchanged.
    if (!(bitsPerSecond > 1000.0) || !(bitsPerSecond < 1e10)) return;
    std::lock_guard lock(m_mutex);
    m_settings.Rate = bitsPerSecond;
}

double EmulatorStreamer::Rate() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.Rate;
}

void EmulatorStreamer::SetFirstCounter(uint8_t counter)
{
    std::lock_guard lock(m_mutex);
    m_settings.FirstCounter = counter;
}

void EmulatorStreamer::SetFirstTimeStamp(uint32_t stamp)
{
    std::lock_guard lock(m_mutex);
    m_settings.FirstStamp = stamp;
}

void EmulatorStreamer::SetLimits(int64_t maxDatagrams, int maxSeconds)
{
    std::lock_guard lock(m_mutex);
    // Zero or negative bounds become 1, so a stream still sends its first datagram.
    m_settings.MaxDatagrams = maxDatagrams > 0 ? maxDatagrams : 1;
    m_settings.MaxSeconds = maxSeconds > 0 ? maxSeconds : 1;
}

void EmulatorStreamer::AddFault(const TStreamFault& fault)
{
    std::lock_guard lock(m_mutex);
    m_settings.Faults.push_back(fault);
}

void EmulatorStreamer::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_settings.Faults.clear();
}

std::string EmulatorStreamer::Source(int selection) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_sources.find(selection);
    // A selection without its own source falls back to the AnySelection source.
    if (it == m_sources.end()) it = m_sources.find(AnySelection);
    return it == m_sources.end() ? std::string() : it->second;
}

std::string EmulatorStreamer::Destination() const
{
    std::lock_guard lock(m_mutex);
    return m_destination;
}

// At 20 Mbit/s: 11424 / 20e6 = 571.2 µs, which is 14280 units.
double EmulatorStreamer::StampStep(double bitsPerSecond)
{
    // 1428 x 8 bits take 11424 / rate seconds; one raw unit is 40 ns.
    return kTSBytes * 8.0 / bitsPerSecond / 40e-9;
}

std::string EmulatorStreamer::MakeDatagram(std::string_view tsBytes, uint8_t counter, uint32_t stamp)
{
    std::string d(kDatagramSize, '\0');
    // A shorter input is padded with 0xFF up to 1428 bytes; a longer one is cut.
    const size_t n = tsBytes.size() < static_cast<size_t>(kTSBytes) ? tsBytes.size() : kTSBytes;
    d.replace(0, n, tsBytes.substr(0, n));
    for (size_t i = n; i < static_cast<size_t>(kTSBytes); ++i) d[i] = static_cast<char>(0xFF);
    // Little-endian, lowest byte first.
    for (int k = 0; k < 4; ++k) d[kStampOffset + k] = static_cast<char>((stamp >> (8 * k)) & 0xFF);
    d[kCounterOffset] = static_cast<char>(counter);
    d.replace(kTrailerOffset, 6, "VO-Ved");
    return d;
}

std::string EmulatorStreamer::DatagramFor(const TSettings& s, std::string_view source, int64_t n)
{
    std::string ts(kTSBytes, '\0');
    if (!source.empty()) {
        // For example, with a 1880-byte source and n = 2, pos = 2856 % 1880 = 976. The loop copies
        // 904 bytes to the end, then wraps to 0 for the other 524.
        size_t pos = static_cast<size_t>((static_cast<uint64_t>(n) * kTSBytes) % source.size());
        for (size_t filled = 0; filled < ts.size();) {
            const size_t take = std::min(ts.size() - filled, source.size() - pos);
            ts.replace(filled, take, source.substr(pos, take));
            filled += take;
            pos = (pos + take) % source.size();
        }
    }
    const double step = StampStep(s.Rate);
    // Each stamp is rounded from n × step and not summed step by step, so rounding never drifts.
    // At 20 Mbit/s, n = 3 gives 42840. The stamp wraps modulo 2^32 and the counter modulo 256.
    const auto units = static_cast<uint64_t>(std::llround(static_cast<double>(n) * step));
    const auto stamp = static_cast<uint32_t>((s.FirstStamp + units) & 0xFFFFFFFFu);
    const auto counter = static_cast<uint8_t>((s.FirstCounter + n) & 0xFF);
    return MakeDatagram(ts, counter, stamp);
}

std::string EmulatorStreamer::DatagramOf(std::string_view source, int64_t n) const
{
    TSettings s;
    {
        std::lock_guard lock(m_mutex);
        // One snapshot under the lock, so rate, counter and stamp come from one consistent
        // setting.
        s = m_settings;
    }
    return DatagramFor(s, source, n);
}

bool EmulatorStreamer::Start(const std::string& address, uint16_t port, int selection, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    in_addr ip {};
    // Address checks come before StopLocked, so a refused address leaves a running stream alone. A
    // missing source is found only after StopLocked, so it does end the running stream.
    if (::inet_pton(AF_INET, address.c_str(), &ip) != 1) return fail("invalid address " + address);
    if ((ntohl(ip.s_addr) >> 24) != 127) return fail("the emulator streams to loopback addresses only");
    if (port == 0) return fail("no destination port");
    std::lock_guard control(m_control);
    StopLocked();
    std::string source = Source(selection);
    if (source.empty()) return fail("no source for test output " + std::to_string(selection));
    TSettings settings;
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
        // Reset only after the old worker has been joined; otherwise the new stream would stop at
        // its first wait.
        m_stop = false;
        m_destination = address + ":" + std::to_string(port);
    }
    // Reset before the thread starts, so Produced and Sent describe only the new stream.
    m_produced.store(0);
    m_sent.store(0);
    m_selection.store(selection);
    m_running.store(true);
    m_thread = std::thread(&EmulatorStreamer::Run, this, std::move(source), std::move(settings), ntohl(ip.s_addr), port);
    return true;
}

void EmulatorStreamer::Stop()
{
    std::lock_guard control(m_control);
    StopLocked();
}

void EmulatorStreamer::StopLocked()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The wait predicate rereads m_stop under the lock, so a notify sent before the worker waits
    // is not lost.
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    m_running.store(false);
}

bool EmulatorStreamer::WaitUntil(std::chrono::steady_clock::time_point t)
{
    std::unique_lock lock(m_mutex);
    // False once stopped, true when the time point is reached.
    m_cv.wait_until(lock, t, [this] { return m_stop; });
    return !m_stop;
}

bool EmulatorStreamer::WaitForProduced(int64_t n, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every millisecond; with a timeout of 0 it succeeds only when n is already reached.
    while (m_produced.load() < n) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void EmulatorStreamer::Run(std::string source, TSettings settings, uint32_t ip, uint16_t port)
{
    // Without a socket the stream ends at once with nothing sent.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_running.store(false);
        return;
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ip);
    // m_sent counts each sendto call; its result is ignored.
    auto send = [&](const std::string& d) {
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        m_sent.fetch_add(1);
    };
    auto faultAt = [&](TStreamFaultKind kind, int64_t n) -> const TStreamFault* {
        for (const auto& f : settings.Faults) {
            if (f.Kind != kind) continue;
            // Only Gap spans Count datagrams; the first matching fault of a kind wins.
            const int64_t span = f.Kind == TStreamFaultKind::Gap ? f.Count : 1;
            if (n >= f.Index && n < f.Index + span) return &f;
        }
        return nullptr;
    };

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(settings.MaxSeconds);
    const double secondsPerDatagram = kTSBytes * 8.0 / settings.Rate;
    for (int64_t n = 0; n < settings.MaxDatagrams; ++n) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(n) * secondsPerDatagram));
        // The time bound can end the stream before MaxDatagrams; a stop ends it at the pending
        // wait.
        if (due > deadline || !WaitUntil(due)) break;
        if (const TStreamFault* f = faultAt(TStreamFaultKind::Foreign, n))
            for (int k = 0; k < f->Count && k < 1000; ++k) send(f->Payload);
        // Counts gapped numbers too, so WaitForProduced follows numbers, not sends.
        m_produced.store(n + 1);
        // The next datagram still takes its counter and stamp from n, so the gap shows as a jump.
        if (faultAt(TStreamFaultKind::Gap, n)) continue;
        std::string d = DatagramFor(settings, source, n);
        // Only the TS bytes change; the stamp, counter and trailer stay.
        if (faultAt(TStreamFaultKind::NoSync, n))
            for (int i = 0; i < kTSBytes; ++i)
                if (static_cast<uint8_t>(d[i]) == 0x47) d[i] = 0;
        if (const TStreamFault* f = faultAt(TStreamFaultKind::Short, n))
            d.resize(static_cast<size_t>(std::clamp(f->Length, 0, kDatagramSize)));
        send(d);
    }
    ::close(fd);
    m_running.store(false);
}

void AttachStreamer(DeviceEmulator& emulator, EmulatorStreamer& streamer, std::function<int()> selection)
{
    // The hook holds the streamer by reference, so the streamer must outlive the emulator's hook.
    // selection() is called at each start, and Start stops any earlier stream itself.
    emulator.SetOutputHook([&streamer, selection = std::move(selection)](const TEmulatedDevice& d) {
        if (!d.OutputRunning || d.PacketFormatX16 != 0) {
            streamer.Stop();
            return;
        }
        const std::string ip = std::to_string(d.DestIP[0]) + "." + std::to_string(d.DestIP[1]) + "." +
                               std::to_string(d.DestIP[2]) + "." + std::to_string(d.DestIP[3]);
        // Refused (and nothing sent) for a destination outside loopback.
        streamer.Start(ip, d.DestPort, selection ? selection() : EmulatorStreamer::AnySelection);
    });
}
