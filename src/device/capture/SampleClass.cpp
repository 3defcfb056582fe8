#include "SampleClass.h"

#include "CoreHooks.h"
#include "Stream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

void TTSSample::Reset()
{
    Buffers.Clear();
    Packets.Clear();
    PIDStats.clear();
    LostCount = 0;
    LossPercent = 0.0;
    SpanFirst = 0;
    SpanLast = 0;
    PacketSize = 0;
    DataRate = 0;
    Elapsed = 0;
}

void TTSSample::ClearData(int what)
{
    if (what == 1 || what == 2) Packets.Clear();
    if (what == 0 || what == 2) {
        // Packets that are still a view of the datagrams are kept: they get a copy of their own first.
        Packets.Materialise();
        Buffers.Clear();
    }
}

void TTSSample::SetData(TBuffer&& buffers)
{
    ClearData(2);
    Buffers = std::move(buffers);
}

void TTSSample::SetSizeMB(int32_t sizeMB)
{
    if (sizeMB == SizeMB) return;
    SizeMB = (sizeMB >= MinSizeMB && sizeMB <= MaxSizeMB) ? sizeMB : DefaultSizeMB;
}

int32_t TTSSample::BufferCountFor(int32_t sizeMB)
{
    return static_cast<int32_t>(static_cast<int64_t>(sizeMB) * 1048576 / DatagramTSBytes + 1);
}

bool TTSSample::SaveToFile(const std::string& fileName)
{
    std::error_code ec;
    std::filesystem::remove(fileName, ec);
    const int count = Buffers.Count();
    if (count == 0) return false;
    for (int i = 0; i < count; ++i)
        if (Buffers[i].size() != static_cast<size_t>(DatagramSize)) return false;

    std::unique_ptr<TFileStream> out = TFileStream::CreateWrite(fileName);
    if (!out) return false;
    // Every slot holds a whole datagram, so the slots are the file's bytes; written in pieces.
    constexpr int kChunk = 4096;
    for (int i = 0; i < count; i += kChunk) {
        const int n = std::min(kChunk, count - i);
        if (!out->WriteExact(Buffers.SlotData() + static_cast<size_t>(i) * DatagramSize,
                             static_cast<int64_t>(n) * DatagramSize))
            return false;
    }
    return out->Commit();
}

bool TTSSample::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    TBuffer loaded;
    if (!loaded.LoadFile(fileName)) return false;
    ClearData(2);
    Buffers = std::move(loaded);
    if (OnProgress)
        for (int i = 0, n = Buffers.Count(); i < n; ++i) OnProgress(static_cast<int32_t>(i));
    return true;
}

bool TTSSample::Analyse(bool skipPIDs)
{
    if (Buffers.Empty()) return false;
    LossPercent = CountLostDatagrams(Buffers, LostCount);
    PacketSize = DetectPacketSizeText(Buffers[0]);
    const bool spanFound = FindLosslessSpan(Buffers, SpanFirst, SpanLast);
    DataRate = MeasureDataRate(Buffers, Elapsed, SpanFirst, SpanLast);
    if (!skipPIDs) {
        // The packets stay in the datagrams; the list is a view of them.
        Packets.SetView(&Buffers, SpanFirst, SpanLast, DetectPacketSizeText(Buffers[SpanFirst]));
        BuildPIDStats();
    }
    return PacketSize > 187 && spanFound && IsValid();
}

bool TTSSample::IsValid() const
{
    return PacketSize >= 188 && LossPercent < 20.0 &&
           static_cast<int64_t>(SpanLast - SpanFirst) * DatagramTSBytes > 5000 && Elapsed > 90000;
}

void TTSSample::BuildPIDStats()
{
    CountPacketsPerPID(Packets, PIDStats);
    if (Elapsed == 0) Elapsed = 1;
    for (auto& rec : PIDStats)
        rec.Rate = static_cast<double>(static_cast<long double>(1504) / Elapsed * 1000 * rec.Count);
    std::sort(PIDStats.begin(), PIDStats.end(),
              [](const TPIDRateRec& a, const TPIDRateRec& b) { return a.PID < b.PID; });
}

double TTSSample::GetPIDRate(uint16_t pid) const
{
    for (const auto& rec : PIDStats)
        if (rec.PID == pid) return rec.Rate;
    return -1.0;
}

// ---- The ".ts" conversion of Remux_Utils, defined here: it works through a sample, the upper unit.

bool ConvertSampleToTSFile(const std::string& sampleName, const std::string& tsName)
{
    if (sampleName.empty() || tsName.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(sampleName, ec)) return false;

    CoreHooks::TWaitCursor waitCursor;
    TTSSample sample;
    if (!sample.LoadFromFile(sampleName) || !sample.Analyse(false)) return false;

    // Written beside the target and renamed over it, so a failure leaves the previous file alone. The
    // packets go out from the datagrams through a small block.
    std::unique_ptr<TFileStream> out = TFileStream::CreateWrite(tsName);
    if (!out) return false;
    constexpr size_t kBlockPackets = 4096;
    std::vector<uint8_t> block(kBlockPackets * TSPacketSize);
    size_t used = 0;
    TTSPacketCursor cursor(sample.Packets);
    for (const uint8_t* p = cursor.Next(); p; p = cursor.Next()) {
        std::memcpy(block.data() + used, p, TSPacketSize);
        used += TSPacketSize;
        if (used == block.size()) {
            if (!out->WriteExact(block.data(), static_cast<int64_t>(used))) return false;
            used = 0;
        }
    }
    if (used > 0 && !out->WriteExact(block.data(), static_cast<int64_t>(used))) return false;
    sample.ClearData(2);
    return out->Commit();
}
