#pragma once
// The page of a DVB-T terrestrial tuner module: on the "Frontend" sheet the tuning parameters that the
// operator writes (receive frequency, frequency offset, bandwidth and, on hardware that has it, the
// input attenuation), the measured values, the transmission parameters the module decodes from the TPS
// signalling (shown only), the lock lamps and the serial number.
#include "DVBTPageCore.h"
#include "InModPropBaseFrame.h"

class QGroupBox;
class TNMSAlarmLED;
class TNMSEdit;
class TNMSNumEdit;
class TNMSRadioGroup;

class TDVBTPropFrame : public TInputModPropFrame {
public:
    // The version texts are the module's as its tile knows them ("0.0000" for a tile made by a
    // configuration load); the hardware version decides on the attenuation.
    TDVBTPropFrame(TQZRemux* remux, const std::string& moduleType, const std::string& swVersion,
                   const std::string& hwVersion, int kind, int slotIndex, int channel, bool autoFloat,
                   bool appWindow);

    // Group "Eingang" with the choices the operator writes (no choice until read)
    QGroupBox* gbInput = nullptr;
    TNMSNumEdit* neInFreq = nullptr; // MHz
    TNMSRadioGroup* rgFreqOffset = nullptr;
    TNMSRadioGroup* rgBandWidth = nullptr;
    TNMSRadioGroup* rgInputAtt = nullptr; // only on hardware that has the attenuator (SetHWVersion)
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSAlarmLED* ledIICTS = nullptr;
    TNMSEdit* neFEC = nullptr;
    TNMSNumEdit* neBER = nullptr;
    TNMSNumEdit* neBitRate = nullptr;
    TNMSNumEdit* neSNR = nullptr;
    // Group "TPS Parameter" (shown only)
    QGroupBox* gbTPS = nullptr;
    TNMSAlarmLED* ledTPS = nullptr;
    TNMSRadioGroup* rgConstellation = nullptr;
    TNMSRadioGroup* rgHierarchy = nullptr;
    TNMSRadioGroup* rgHPCodeRate = nullptr;
    TNMSRadioGroup* rgLPCodeRate = nullptr;
    TNMSRadioGroup* rgGuardInt = nullptr;
    TNMSRadioGroup* rgMode = nullptr;

    // The attenuation is enabled, shown and active when the text begins with a digit other than "1".
    void SetHWVersion(const std::string& text);

    bool ReadFromDevice() override;
    // The changed parameters (all of them with "Alle Parameter speichern", the hidden attenuation too; a
    // choice without an item is left out); nothing to send: no datagram, no message, false.
    bool WriteToDevice() override;
    // The block leaves the attenuation's visibility as the constructor or the last read decided.
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;

private:
    void ShowTPS(const DVBTPageCore::TTPS& tps);
};
