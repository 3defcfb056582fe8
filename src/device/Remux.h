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

private:
    // Runs one module command block: "Timeout!" or "not processed" through OnMessage on failure.
    bool RunBlock(class TI2CCommandBlock& block);
    void Message(const std::string& text);
    bool HasFixedRouting() const { return Model >= 5172 && Model <= 5174; }
    TExtended80 m_rateSumBytes; // the rate sum as loaded, written back unchanged while it holds
};
