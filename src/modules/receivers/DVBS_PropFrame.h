#pragma once
// The page of a DVB-S satellite tuner module: on the "Frontend" sheet the tuning parameters that the
// operator writes (input frequency, symbol rate), the display choice of the LNB's local oscillator, the
// tuner's measured values, its lock lamp and its serial number. The page of one channel of a dual
// DVB-S module (DVB2S_PropFrame.h) is this page with the channel in its register codes and the bit rate.
#include "DVBSPageCore.h"
#include "InModPropBaseFrame.h"

class QGroupBox;
class TNMSAlarmLED;
class TNMSEdit;
class TNMSNumEdit;
class TRadioGroup;

class TDVBSPropFrame : public TInputModPropFrame {
public:
    TDVBSPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                   bool autoFloat, bool appWindow);

    // Group "Eingang"
    QGroupBox* gbInput = nullptr;
    TNMSNumEdit* neInFreq = nullptr; // MHz; shows the value plus the LO display offset
    TNMSNumEdit* neInSymbRate = nullptr;
    TRadioGroup* rgLOFreq = nullptr; // a display choice: never marked, never written
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSNumEdit* neBER = nullptr;
    TNMSEdit* neFEC = nullptr;
    TNMSNumEdit* neInLevel = nullptr;
    TNMSNumEdit* neSNR = nullptr;
    TNMSNumEdit* neBitRate = nullptr; // dual page only
    TNMSAlarmLED* ledIICTS = nullptr;

    bool ReadFromDevice() override;
    // The changed tuning values (all of them with "Alle Parameter speichern"); nothing to send: no
    // datagram, no message, false.
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    // The display offset of the frequency by the LO choice (the value stays).
    void rgLOFreqClick();

protected:
    TDVBSPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                   bool autoFloat, bool appWindow, bool dual, const char* className);
    const bool Dual;
};
