/*
 * Builds sample files for the benchmarks and runs the whole sample process. LargestCapture picks
 * the biggest ".ts" in the test-data folder, and TSource turns that capture, or fixture cycles
 * when there is none, into an endless byte stream. MakeSampleFiles cuts the stream into capture
 * datagrams and can also write it out as a plain ".ts" file. CollectFamilyPages gathers table
 * pages with the PAT first, because the PMT PIDs come from it. RunWholeProcess loads, analyses and
 * decodes one sample, and FormatReport prints its figures as one line.
 */
#include "BenchSample.h"

#include "CaptureDatagrams.h"
#include "DVB_CAT.h"
#include "DVB_NIT.h"
#include "DVB_PAT.h"
#include "DVB_PMT.h"
#include "DVB_SDT.h"
#include "PsiFixtureStream.h"
#include "Remux_Utils.h"
#include "SampleClass.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace qzbench {

std::string LargestCapture()
{
    // The error_code overloads make a missing or unreadable folder end the loop instead of
    // throwing, so the result stays empty.
    std::error_code ec;
    const fs::path dir = fs::path(QZ_TESTDATA_DIR) / "ts";
    std::string best;
    uintmax_t bestSize = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".ts") continue;
        const uintmax_t size = it->file_size(ec);
        // The strict comparison never picks an empty file, and among files of equal size it keeps
        // the first one listed.
        if (!ec && size > bestSize) {
            bestSize = size;
            best = it->path().string();
        }
    }
    return best;
}

namespace {

// Endless transport-stream bytes: the capture's whole packets over and over, or fixture cycles.
class TSource {
public:
    explicit TSource(const std::string& capture)
    {
        if (!capture.empty()) {
            std::ifstream f(capture, std::ios::binary);
            m_bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
            // Drops a trailing partial packet so that repeats stay aligned to 188 bytes, e.g. 1000
            // bytes are cut to 940 (five packets).
            m_bytes.resize(m_bytes.size() / 188 * 188);
        }
        // A capture that is unreadable or shorter than one packet also falls back to the fixture
        // stream.
        m_fixture = m_bytes.empty();
        if (m_fixture) m_bytes = qztest::MakePsiFixtureCycle(m_cycle++);
    }
    // Fills out with exactly n bytes. At the end of the data, capture mode starts over from the
    // beginning and fixture mode builds the next cycle.
    void Take(size_t n, std::string& out)
    {
        out.clear();
        while (out.size() < n) {
            if (m_pos == m_bytes.size()) {
                if (m_fixture) m_bytes = qztest::MakePsiFixtureCycle(m_cycle++);
                m_pos = 0;
            }
            // Example: n = 1428 with 500 bytes left takes 500, wraps around, then takes the other
            // 928.
            const size_t take = std::min(n - out.size(), m_bytes.size() - m_pos);
            out.append(m_bytes, m_pos, take);
            m_pos += take;
        }
    }

private:
    std::string m_bytes;
    size_t m_pos = 0;
    bool m_fixture = false;
    int m_cycle = 0;
};

} // namespace

bool MakeSampleFiles(const std::string& source, int sizeMB, const std::string& tssPath, const std::string& tsPath)
{
    // The fclose deleter closes both files on every return, including the early failures.
    std::unique_ptr<FILE, int (*)(FILE*)> tss(std::fopen(tssPath.c_str(), "wb"), &std::fclose);
    std::unique_ptr<FILE, int (*)(FILE*)> ts(tsPath.empty() ? nullptr : std::fopen(tsPath.c_str(), "wb"), &std::fclose);
    if (!tss || (!tsPath.empty() && !ts)) return false;
    TSource src(source);
    // The datagram count comes from the same rule TTSSample uses for a size in MB.
    const int count = TTSSample::BufferCountFor(sizeMB);
    const uint32_t step = qztest::StampStepForRate(24e6);
    // Written in blocks of about 8 MB, as the program saves a sample (the page cache then holds the
    // file in large pieces, for this program and the peers alike).
    constexpr size_t kBlock = 8 << 20;
    std::string bytes;
    std::string tssBlock;
    std::string tsBlock; // whole packets first, then the start of the next one
    uint32_t stamp = 0x12345678;
    // Writes the whole sample block, but only whole 188-byte packets of the ".ts" block. The rest
    // stays for the next flush, because a 1428-byte datagram is 7 packets plus 112 bytes.
    auto flush = [&] {
        if (std::fwrite(tssBlock.data(), 1, tssBlock.size(), tss.get()) != tssBlock.size()) return false;
        tssBlock.clear();
        if (!ts) return true;
        const size_t whole = tsBlock.size() / 188 * 188;
        if (std::fwrite(tsBlock.data(), 1, whole, ts.get()) != whole) return false;
        tsBlock.erase(0, whole);
        return true;
    };
    for (int i = 0; i < count; ++i) {
        src.Take(DatagramTSBytes, bytes);
        // Only the low 8 bits of i go in as the counter, so it wraps after 255.
        tssBlock += qztest::MakeCaptureDatagram(bytes, static_cast<uint8_t>(i), stamp);
        stamp += step;
        if (ts) tsBlock += bytes;
        if (tssBlock.size() >= kBlock && !flush()) return false;
    }
    // Writes what is left. A partial packet still in tsBlock at the end is never written.
    return flush();
}

int CollectFamilyPages(const TTSPacketList& packets, TRPageInfoArr& pages, bool otherNetwork)
{
    int programmes = 0;
    // PAT pages come first so it can be decoded for the PMT PIDs it names.
    CollectTablePages(packets, pages, 0x0000, 0xFFFF, 0x00);
    TPAT pat;
    pat.LoadFromPages(pages);
    for (int t = 0; t < pat.GetTableCount(); ++t)
        for (int s = 0; pat.Table(t) && s < pat.Table(t)->GetSectionCount(); ++s)
            if (const TPASection* sec = pat.Table(t)->Section(s))
                for (const auto& e : sec->Entries)
                    if (e->program_number != 0) {
                        ++programmes;
                        CollectTablePages(packets, pages, e->PID, e->program_number, 0x02);
                    }
    CollectTablePages(packets, pages, 0x0010, 0xFFFF, 0x40);
    // RunWholeProcess passes false, so its NIT covers only the actual network.
    if (otherNetwork) CollectTablePages(packets, pages, 0x0010, 0xFFFF, 0x41);
    CollectTablePages(packets, pages, 0x0011, 0xFFFF, 0x42);
    CollectTablePages(packets, pages, 0x0011, 0xFFFF, 0x46);
    CollectTablePages(packets, pages, 0x0001, 0xFFFF, 0x01);
    return programmes;
}

TWholeReport RunWholeProcess(const std::string& tssPath)
{
    TWholeReport r;
    TTSSample sample;
    r.Loaded = sample.LoadFromFile(tssPath);
    // When the load fails, every figure except Loaded keeps its default.
    if (!r.Loaded) return r;
    r.Valid = sample.Analyse(false);
    r.Datagrams = sample.Buffers.Count();
    r.PacketSize = sample.PacketSize;
    r.DataRate = sample.DataRate;
    r.Elapsed = sample.Elapsed;
    r.SpanFirst = sample.SpanFirst;
    r.SpanLast = sample.SpanLast;
    r.PIDs = static_cast<int>(sample.PIDStats.size());
    for (const auto& rec : sample.PIDStats) r.Packets += rec.Count;

    // Cleared after the analysis, so LogLines counts only what page collection and decoding log.
    AnalysisLog.clear();
    TRPageInfoArr pages;
    r.Programmes = CollectFamilyPages(sample.Packets, pages, false);
    r.Pages = static_cast<int>(pages.size());
    TPMT pmt;
    TSDT sdt;
    TNIT nit;
    TCAT cat;
    // The PAT was already decoded inside CollectFamilyPages, so only the other four families are
    // decoded here.
    pmt.LoadFromPages(pages);
    sdt.LoadFromPages(pages);
    nit.LoadFromPages(pages);
    cat.LoadFromPages(pages);
    r.PmtTables = pmt.GetTableCount();
    r.SdtTables = sdt.GetTableCount();
    r.NitTables = nit.GetTableCount();
    r.CatTables = cat.GetTableCount();
    r.LogLines = static_cast<int>(AnalysisLog.size());
    return r;
}

std::string FormatReport(const TWholeReport& r)
{
    char buf[512];
    // The bools promote to int for %d, and snprintf cuts off any output longer than the 512-byte
    // buffer.
    std::snprintf(buf, sizeof buf,
                  "loaded=%d valid=%d datagrams=%d packet=%d rate=%lld elapsed=%d span=%d..%d pids=%d packets=%lld "
                  "pages=%d programmes=%d pmt=%d sdt=%d nit=%d cat=%d log=%d",
                  r.Loaded, r.Valid, r.Datagrams, r.PacketSize, static_cast<long long>(r.DataRate), r.Elapsed,
                  r.SpanFirst, r.SpanLast, r.PIDs, static_cast<long long>(r.Packets), r.Pages, r.Programmes,
                  r.PmtTables, r.SdtTables, r.NitTables, r.CatTables, r.LogLines);
    return buf;
}

} // namespace qzbench
