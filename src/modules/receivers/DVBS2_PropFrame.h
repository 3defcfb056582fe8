#pragma once
// The page of a DVB-S2 satellite tuner module: on the "Frontend" sheet the tuning parameters that the
// operator writes (input frequency, symbol rate, system, modulation and code rate, pilots), the display
// choice of the LNB's local oscillator, the tuner's measured values with the received bit rate, its lock
// lamp and its serial number.
#include "DVBS2PageCore.h"
#include "InModPropBaseFrame.h"

class QGroupBox;
class TNMSAlarmLED;
class TNMSNumEdit;
class TNMSRadioGroup;
class TRadioGroup;

class TDVBS2PropFrame : public TInputModPropFrame {
public:
    TDVBS2PropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                    bool autoFloat, bool appWindow);

    // Group "Eingang"
    QGroupBox* gbInput = nullptr;
    TNMSNumEdit* neInFreq = nullptr; // MHz; shows the value plus the LO display offset
    TNMSNumEdit* neInSymbRate = nullptr;
    TRadioGroup* rgLOFreq = nullptr; // a display choice: never marked, never written
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSNumEdit* neBER = nullptr;
    TNMSNumEdit* neBitRate = nullptr;
    TNMSNumEdit* neInLevel = nullptr;
    TNMSNumEdit* neSNR = nullptr;
    TNMSAlarmLED* ledIICTS = nullptr;
    // The choices the operator writes; no choice until read.
    TNMSRadioGroup* rgSysModCode = nullptr;
    TNMSRadioGroup* rgPilot = nullptr;

    bool ReadFromDevice() override;
    // The changed parameters (all of them with "Alle Parameter speichern"; the code of the system,
    // modulation and code rate only when one is chosen); nothing to send: no datagram, no message, false.
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    // The display offset of the frequency by the LO choice (the value stays).
    void rgLOFreqClick();
};
