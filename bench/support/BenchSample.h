#pragma once
// Samples for the benchmarks and the whole-process tool: a ".tss" sample file of a given size (and the
// same content as a plain ".ts" file for the peers), made from the largest shared capture when it is
// there and from our own fixture stream otherwise, and the whole sample process the operator runs
// (load, analysis, per-PID statistics, table pages, decode of the five table families).
#include "Remux_Utils.h"

#include <cstdint>
#include <string>

namespace qzbench {

// The largest ".ts" file of the shared captures, empty when the folder is absent.
std::string LargestCapture();

// Writes sizeMB worth of capture datagrams (TTSSample::BufferCountFor(sizeMB) datagrams, 1428 TS bytes
// each, consecutive counters, about 24 Mbit/s) to tssPath and, unless tsPath is empty, the same
// transport-stream bytes as whole 188-byte packets to tsPath. Content: the source capture (cyclic), or
// the fixture stream when source is empty. False when a file cannot be written.
bool MakeSampleFiles(const std::string& source, int sizeMB, const std::string& tssPath, const std::string& tsPath);

// Figures of one whole-process run.
struct TWholeReport {
    bool Loaded = false;
    bool Valid = false;
    int32_t Datagrams = 0;
    int32_t PacketSize = 0;
    int64_t DataRate = 0;
    int32_t Elapsed = 0;
    int32_t SpanFirst = 0;
    int32_t SpanLast = 0;
    int PIDs = 0;
    int64_t Packets = 0;  // packets counted over all PIDs
    int Pages = 0;        // table pages collected
    int Programmes = 0;   // PAT entries with a programme number
    int PmtTables = 0;
    int SdtTables = 0;
    int NitTables = 0;
    int CatTables = 0;
    int LogLines = 0;
};

// Collects from the packets the pages of PAT, of every PMT the PAT names, NIT (actual, and with
// otherNetwork also other), SDT (actual and other) and CAT; the number of programmes the PAT names.
int CollectFamilyPages(const TTSPacketList& packets, TRPageInfoArr& pages, bool otherNetwork);

// Loads the sample file, analyses it with the per-PID statistics, collects the pages of PAT, every
// PMT the PAT names, NIT (actual), SDT (actual and other), CAT and decodes the five families.
TWholeReport RunWholeProcess(const std::string& tssPath);

std::string FormatReport(const TWholeReport& r);

} // namespace qzbench
