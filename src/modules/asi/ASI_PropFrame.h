#pragma once
// The page of an ASI input module: nothing to configure, so the "Frontend" sheet shows the receiver's
// state (eight status lamps, the packet length and data rate it sees, the module status) and, on the
// single page, the device's ASI loop and the choice whether "TS laden" analyses the module's own stream
// or the multiplexer output. The page of one channel of a dual ASI module (ASI2_PropFrame.h) is this page
// with the channel in its register codes and without the ASI-loop parts.
#include "ASIPageCore.h"
#include "InModPropBaseFrame.h"

#include <array>

class QCheckBox;
class QGroupBox;
class TNMSAlarmLED;
class TNMSNumEdit;
class TRadioGroup;

class TASIPropFrame : public TInputModPropFrame {
public:
    TASIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                  bool autoFloat, bool appWindow);

    // Group "Modul-Status": the lamps of the ASI status bits 7 down to 0.
    QGroupBox* gbModStatus = nullptr;
    TNMSAlarmLED *ledDLL1 = nullptr, *ledDLL2 = nullptr, *ledFail4Bit = nullptr, *led10b = nullptr,
                 *ledFailCode = nullptr, *ledFailDis = nullptr, *led47h = nullptr, *ledFailPLOut = nullptr;
    TRadioGroup* rgPacketLength = nullptr; // display only
    // Group "ASI-Eingang"
    QGroupBox* gbASIInput = nullptr;
    TNMSNumEdit* neDataRate = nullptr; // bytes per second, shown in MByte/s
    TNMSAlarmLED* ledIICTS = nullptr;
    QCheckBox* cbDirectQAM = nullptr;  // single page only; display only
    TRadioGroup* rgTSInput = nullptr;  // single page only

    // The last ASI status byte.
    uint8_t ASIStatus = 0;
    // The data rate neDataRate shows, in bytes per second (the edit keeps only what it shows).
    int32_t DataRate = 0;

    void ShowASIStatus(uint8_t status);
    // The state handed to the tile's front-end lamp.
    int FrontendState() const;
    bool ReadFromDevice() override;
    // Nothing can be written: sends nothing.
    bool WriteToDevice() override { return true; }
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    // Single page: "TS laden" from the multiplexer output when chosen; TargetAddress stays as it was.
    void btnGetSampleClick() override;

protected:
    TASIPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                  bool autoFloat, bool appWindow, bool dual, const char* className);
    const bool Dual;

private:
    std::array<TNMSAlarmLED*, 8> StatusLamps() const;
    void ShowModuleStatus();
    void ShowDataRate(int32_t rate);
};
