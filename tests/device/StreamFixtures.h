#pragma once
// Transport streams and helpers shared by the capture and rate tests.
#include "CaptureDatagrams.h"
#include "CoreHooks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qztest {

// A stream of our own: in every 10 packets one of PID 0x0000, one of 0x0100, six of 0x0101 and two
// of 0x0102, with running continuity counters; packetCount packets of the given size.
inline std::string MakeFixtureStream(int packetCount, size_t packetSize = 188)
{
    static const uint16_t kPattern[10] = {0x0000, 0x0100, 0x0101, 0x0101, 0x0101,
                                          0x0101, 0x0102, 0x0101, 0x0101, 0x0102};
    std::map<uint16_t, uint8_t> cc;
    std::string ts;
    ts.reserve(static_cast<size_t>(packetCount) * packetSize);
    for (int i = 0; i < packetCount; ++i) {
        const uint16_t pid = kPattern[i % 10];
        ts += MakeTsPacket(pid, cc[pid]++, static_cast<uint8_t>(i & 0xFF), packetSize);
    }
    return ts;
}

// Packets per PID of a run of 188-byte packets.
inline std::map<uint16_t, int> CountPids(const std::string& packets)
{
    std::map<uint16_t, int> counts;
    for (size_t o = 0; o + 188 <= packets.size(); o += 188)
        ++counts[static_cast<uint16_t>(((static_cast<uint8_t>(packets[o + 1]) << 8) | static_cast<uint8_t>(packets[o + 2])) & 0x1FFF)];
    return counts;
}

// The source bytes from offset on, cyclic, length bytes.
inline std::string CyclicBytes(const std::string& source, size_t offset, size_t length)
{
    std::string out;
    out.reserve(length);
    size_t pos = offset % source.size();
    while (out.size() < length) {
        const size_t take = std::min(length - out.size(), source.size() - pos);
        out.append(source, pos, take);
        pos = (pos + take) % source.size();
    }
    return out;
}

// Installs a recording GUI-call hook for its lifetime: runs the calls inline and notes the thread.
class TRecordingGuiHook {
public:
    TRecordingGuiHook()
    {
        CoreHooks::Hooks().RunOnGuiThreadAndWait = [this](const std::function<void()>& fn) {
            {
                std::lock_guard lock(m_mutex);
                m_threads.push_back(std::this_thread::get_id());
            }
            m_calls.fetch_add(1);
            fn();
        };
    }
    ~TRecordingGuiHook() { CoreHooks::ResetHooks(); }
    int Calls() const { return m_calls.load(); }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
    std::atomic<int> m_calls {0};
};

inline int64_t MsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

} // namespace qztest
