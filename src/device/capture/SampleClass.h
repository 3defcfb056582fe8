#pragma once
// One transport-stream sample as the device sent it: capture datagrams of 1460 bytes (layout in
// Remux_Utils.h) in arrival order, its sample file ".tss" and its analysis (loss, packet size, the
// longest run without loss, data rate and elapsed time, the TS packets of that run and the packets and
// rates per PID).
//
// The sample file holds the datagrams back to back, 1460 bytes each, with no header.
//
// The sample belongs to the GUI thread. A capture fills a TBuffer of its own (reserved up front, filled
// by the listener thread with TBuffer::Append, its count watched with TBuffer::Count) and hands it over
// with SetData when it is complete.
#include "Remux_Utils.h"

#include <cstdint>
#include <functional>
#include <string>

// Progress of a capture or a file load: the number of datagrams received, or the index of the
// datagram just read.
using TCaptureProgressEvent = std::function<void(int32_t count)>;

class TTSSample {
public:
    static constexpr int32_t MinSizeMB = 1;
    static constexpr int32_t MaxSizeMB = 600;
    static constexpr int32_t DefaultSizeMB = 10;

    TTSSample() = default;
    TTSSample(const TTSSample&) = delete;
    TTSSample& operator=(const TTSSample&) = delete;

    // Frees datagrams, packets and PID statistics and sets every result to 0 (SizeMB stays).
    void Reset();
    // 0 frees the datagrams (Packets that are a view of them get a copy of their own first), 1 empties
    // Packets, 2 both.
    void ClearData(int what);
    // Takes the datagrams of a capture (after ClearData(2)).
    void SetData(TBuffer&& buffers);

    int32_t GetSizeMB() const { return SizeMB; }
    // 1..600 is taken; any other value sets 10.
    void SetSizeMB(int32_t sizeMB);
    // Datagrams a sample of SizeMB needs: SizeMB x 1048576 div 1428 + 1 (10 MB: 7343).
    int32_t GetBufferCount() const { return BufferCountFor(SizeMB); }
    static int32_t BufferCountFor(int32_t sizeMB);

    // Writes the sample file. Any previous file of that name is deleted first; false (and no file)
    // when there are no datagrams, a datagram is not 1460 bytes long or the file cannot be written.
    bool SaveToFile(const std::string& fileName);
    // Reads the sample file: file size div 1460 datagrams (a shorter tail is ignored), calling
    // OnProgress with the index of each. The file is mapped, not copied (TBuffer::LoadFile). False for
    // a missing or unreadable file; the sample is then left as it was.
    bool LoadFromFile(const std::string& fileName);

    // Analyses the datagrams; unless skipPIDs, also makes Packets a view of the run's packets (nothing
    // is copied) and fills PIDStats.
    // False without datagrams (results unchanged); otherwise true when the packet size was found, the
    // run was found and IsValid holds.
    bool Analyse(bool skipPIDs);
    // PacketSize >= 188, LossPercent < 20, (SpanLast - SpanFirst) x 1428 > 5000 and Elapsed > 90000 us.
    bool IsValid() const;
    // PIDStats from Packets: counts, rates in kbit/s over Elapsed (set to 1 when 0), sorted by PID.
    void BuildPIDStats();
    // Rate of the PID in PIDStats (kbit/s), -1.0 when the PID is not there.
    double GetPIDRate(uint16_t pid) const;

    // ---- Data (read by the pages; written by the operations above)
    TBuffer Buffers;           // the datagrams, in arrival order
    TTSPacketList Packets;     // 188-byte packets of the loss-free run, in stream order (a view)
    int32_t LostCount = 0;     // datagrams missing according to the counters
    double LossPercent = 0.0;  // LostCount in percent of the datagrams held
    int32_t SpanFirst = 0;     // longest run without a counter gap
    int32_t SpanLast = 0;
    int32_t PacketSize = 0;    // 188 or 204; -1 when none was found
    int64_t DataRate = 0;      // bit/s over the run
    int32_t Elapsed = 0;       // microseconds covered by the run
    TPIDRateList PIDStats;     // one record per PID of Packets, sorted by PID
    TCaptureProgressEvent OnProgress;

private:
    int32_t SizeMB = DefaultSizeMB;
};
