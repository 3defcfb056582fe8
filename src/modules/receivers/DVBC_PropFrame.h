#pragma once
// The page of a DVB-C cable tuner module: on the "Frontend" sheet the tuning parameters that the operator
// writes (receive frequency on a half-megahertz grid, symbol rate, QAM order, input attenuation), the
// measured values, the lock lamp and the serial number.
#include "DVBCPageCore.h"
#include "InModPropBaseFrame.h"

class QGroupBox;
class TNMSAlarmLED;
class TNMSNumEdit;
class TNMSRadioGroup;

class TDVBCPropFrame : public TInputModPropFrame {
public:
    TDVBCPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                   bool autoFloat, bool appWindow);

    // Group "Eingang" with the choices the operator writes (no choice until read)
    QGroupBox* gbInput = nullptr;
    TNMSNumEdit* neInFreq = nullptr; // half-megahertz steps, shown as MHz
    TNMSNumEdit* neInSymbRate = nullptr;
    TNMSRadioGroup* rgModulation = nullptr;
    TNMSRadioGroup* rgInputAtt = nullptr;
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSAlarmLED* ledIICTS = nullptr;
    TNMSNumEdit* neBER = nullptr;
    TNMSNumEdit* neBitRate = nullptr;
    TNMSNumEdit* neSNR = nullptr;

    bool ReadFromDevice() override;
    // The changed parameters (all of them with "Alle Parameter speichern"; the QAM order's byte 0 and no
    // attenuation entry when nothing is chosen); nothing to send: no datagram, no message, false.
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
};
