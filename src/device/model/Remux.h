#pragma once
// The device model: the device connection plus what the device holds - the base unit with its switch
// matrix, up to eleven plug-in modules read from the base unit's module table, the PID routing of all
// module channels and the sum of the rates of all routed PIDs. It creates the tiles that show the
// device through a TDeviceViewFactory and tells the main window through events when tiles appear or
// vanish and when the routing changed.
#include "DeviceViews.h"
#include "Extended80.h"
#include "RemapperClass.h"
#include "RemuxBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Message texts of this unit (UTF-8; German defaults; the language module replaces them under the keys
// "strRemux_" + name).
namespace Remux_Texts {
extern std::string sCarouselTooBig; // blocks, blocks the table memory holds
} // namespace Remux_Texts

class TQZRemux : public TQZBaseRemux {
public:
    static constexpr int InputSlots = 6;
    static constexpr int CISlots = 4;
    static constexpr int ModuleSlots = 11; // 0..5 input slots, 6..9 CI slots, 10 the output slot
    static constexpr int ModuleTableSize = 176;
    static constexpr int ModuleEntrySize = 16;
    static constexpr int TestOutputCount = 18; // selections 0..17

    // settingsFile "" = the program's settings file; views nullptr = the program's factory.
    explicit TQZRemux(const std::string& settingsFile = std::string(), TDeviceViewFactory* views = nullptr);
    ~TQZRemux() override;

    std::array<uint8_t, 9> Matrix{}; // byte 0 mux control, bytes 1..8 the switch bytes
    std::unique_ptr<TPIDRemapper> Remapper;
    double RateSum = 0;          // kbit/s of all routed PIDs
    bool TaskbarButtons = false;
    std::unique_ptr<IQZFrame> MainFrame;
    std::array<std::unique_ptr<ICommonModFrame>, ModuleSlots> Modules;
    TDeviceViewFactory* Views = nullptr;

    std::function<void()> OnMainFrameCreated;
    std::function<void()> OnMainFrameDestroyed;
    std::function<void(int index)> OnInputModuleCreated;
    std::function<void(int index)> OnInputModuleDestroyed;
    std::function<void(int index)> OnCIModuleCreated;
    std::function<void(int index)> OnCIModuleDestroyed;
    std::function<void(int index)> OnOutputModuleCreated;
    std::function<void(int index)> OnOutputModuleDestroyed;
    std::function<void()> OnRoutingChanged;

    // ---- The configuration body (after the file header)
    // Connection block, remapper, matrix, rate sum, the twelve type strings, the page blocks.
    bool SaveToStream(TStream* stream) const;
    // Staged: everything is read first (connection, a new remapper, matrix, rate sum, new tiles whose
    // pages read their blocks) and replaces the picture only when every read succeeded and the stream
    // ends right after the last block; otherwise false and nothing changed. Refused while a device
    // sequence runs. Never contacts the device; the model ends disconnected.
    bool LoadFromStream(TStream* stream);

    bool DetectModules(const std::string& table, TStream* stream) override;
    bool ParseModuleTable(const std::string& table, TStream* stream) override;
    void ClearModules() override;
    int GetTestOutput() override;
    void SetTestOutput(int selection) override;
    void UpdateRateDisplays() override;

    // Switch bytes for a test-output selection: clears bits 5..4 of m[1..8], then sets the pair of the
    // selection; returns m[1..8].
    static std::string EncodeTestOutput(std::array<uint8_t, 9>& m, int selection);
    static int DecodeTestOutput(const std::array<uint8_t, 9>& m);
    void SetMatrix(const std::array<uint8_t, 9>& m);
    bool IsASILoop() const;
    // TS input 1..8 that an input slot's channel feeds, or -1.
    int GetTSOfChannel(int slotIndex, int channel) const;
    // 0 with the input slot index and channel that feed a TS input, or -1 with both -1.
    int GetChannelOfTS(int ts, int& slotIndex, int& channel) const;
    void SetRateSum(double rateSum);
    void RefreshMainFrame();
    static std::string FormatModuleVersion(uint16_t word);

    // ---- Output side: PID filters and the SI table carousel
    static constexpr int LoadDataSize = 1042;       // one data block of the PID filters or the carousel
    static constexpr int TableBlockBytes = 1024;    // data bytes of one carousel block
    static constexpr int TableMemoryBlocks = 1024;  // blocks the table memory holds
    static constexpr int CarouselPageSize = 188;
    // Pauses of the two programming runs (tests shorten them), beside ResetWaitSteps and EraseWaitMs.
    int FilterFirstPauseMs = 50;       // before a stream's first block, and after its disable
    int FilterSecondPauseMs = 100;     // before its second block
    int CarouselSettleMs = 500;        // after the table memory's erase wait
    int CarouselBlockPauseMs = 100;    // before each carousel block
    int ProgrammingTimeoutMs = 15000;  // reply time-out while programming

    // Writes the PID filters and remap pairs of every output stream (models 6381 and 6481). Lists that
    // do not fit a block are refused before the device is touched, with the remapper's message in error.
    bool DownloadPIDTables(uint8_t control, const TRemuxProgressEvent& progress, std::string* error = nullptr);
    // Writes the carousel (188-byte table pages) into the table memory. A carousel beyond the table
    // memory is refused before any command, with the block count in error. Each block is sent once:
    // a block without a reply fails the run (a resent block would shift every later one).
    bool UploadSICarousel(const std::string& data, const TRemuxProgressEvent& progress, std::string* error = nullptr);
    // The two PID filter blocks of output stream n (2084 bytes), or "" when the model has no such stream
    // or a TS input's lists do not fit a block.
    std::string BuildTSLoadData(int n, uint8_t control);
    // The block of the k-th TS input of a stream from the module channel's lists; "" when they do not fit.
    std::string BuildLoadData(int k, int32_t slotIndex, int32_t channel, uint8_t control);
    static std::string BuildEmptyLoadData(int k);
    // Blocks of a carousel of the given size (rounded up), and the blocks sent in all (data plus fill:
    // the next quarter of the table memory strictly above, the whole memory for 1024); -1 beyond it.
    static int CarouselBlockCount(size_t bytes);
    static int CarouselBlocksInAll(int dataBlocks);
    // Carousel block c (0-based) of the data; c beyond the data = a fill block "Load DataX".
    static std::string BuildCarouselBlock(const std::string& data, int c);
    // Output streams with PID filters (filter banks): 2 (6381), 4 (6481), else 0.
    int FilterStreams() const { return Model == 6381 ? 2 : Model == 6481 ? 4 : 0; }

    // While the tiles of a configuration load read their blocks: the remapper that the load brings
    // (taken over only when every block was read); nullptr otherwise.
    const TPIDRemapper* LoadingRemapper = nullptr;

private:
    // Runs one module command block: "Timeout!" or "not processed" through OnMessage on failure.
    bool RunBlock(class TI2CCommandBlock& block);
    void Message(const std::string& text);
    bool HasFixedRouting() const { return Model >= 5172 && Model <= 5174; }
    // Connects when not connected; true when connected.
    bool EnsureConnected();
    TExtended80 m_rateSumBytes; // the rate sum as loaded, written back unchanged while it holds
};
