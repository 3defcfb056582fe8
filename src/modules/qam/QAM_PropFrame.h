#pragma once
// The page of the output modulator, one per channel ("QAM": one page, "QAM-2": two): on the "Frontend"
// sheet the RF output (frequency, or on channel 2 the offset from channel 1, attenuation, RF on or off)
// and the QAM parameters (symbol rate, QAM order, spectrum, stuffing) that the operator writes, the net
// data rate they carry, the modulator's status lamps, version and serial number, and the data rate of
// the stream the modulator receives. Its sheets of the input page capture and analyse the output stream;
// the service tree only shows the output's services. Every change of frequency, symbol rate or QAM
// order goes to the base-unit page, which keeps the output's cable delivery entry of the NIT.
#include "InModPropBaseFrame.h"
#include "QAMPageCore.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class TNMSAlarmLED;
class TNMSNumEdit;
class TNMSRadioGroup;
class TNMSSpinEdit;
class TNumEdit;

class TQAMPropFrame : public TInputModPropFrame {
public:
    TQAMPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel, bool autoFloat,
                  bool appWindow);

    QLabel* labModVer = nullptr;
    // Group "Ausgang"
    QGroupBox* gbOutput = nullptr;
    QLabel* labFreq = nullptr;
    TNMSNumEdit* neOutFreq = nullptr; // channel 1: half-megahertz steps, shown in MHz
    QLabel* labFreqOffset = nullptr;
    TNMSSpinEdit* seFreqOffset = nullptr; // channel 2: 0..4, shown 4..8 MHz
    TNMSNumEdit* neOutSymbRate = nullptr;
    TNMSSpinEdit* seOutAtt = nullptr;
    TNumEdit* neNettoDR = nullptr; // computed; empty without a QAM order
    TNMSRadioGroup* rgOutOFF = nullptr;
    TNMSRadioGroup* rgQAMMode = nullptr;
    TNMSRadioGroup* rgSpectrum = nullptr;
    TNMSRadioGroup* rgStuffing = nullptr;
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSAlarmLED *ledPLL = nullptr, *ledOutLevel = nullptr, *ledQAM = nullptr, *ledOverflow = nullptr,
                 *ledIICTS = nullptr, *ledUnderrun = nullptr;
    // Group "Eingangssignal" (shown only)
    QGroupBox* gbInputSignal = nullptr;
    TNumEdit* neInputDR = nullptr;
    QCheckBox* cbASILoop = nullptr;

    // The net data rate and the cable delivery data after a change of frequency, offset, symbol rate or
    // QAM order (by the operator, a read or a load); channel 1 also refreshes channel 2's data.
    void FreqSymbModChange();
    // Hands (channel, QAM order + 1, frequency in MHz, symbol rate in Msymbol/s) to the base-unit page.
    // Nothing without a model, a base-unit page, a QAM order or a frequency (channel 2: channel 1's
    // frequency plus the offset), nor while the model reads a configuration's blocks: its base-unit tile
    // is then still the one the load may yet keep.
    void UpdateCableDelivery();
    void UpdateNetDataRate();
    // "TS laden": channel 1 captures the ASI loop's module (test output 6) while the device loops, else
    // the multiplexer output (17); then the input page's capture, and the sample's rate in kBit/s.
    void btnGetSampleClick() override;

    bool ReadFromDevice() override;
    // The changed parameters (all of them with "Alle Parameter speichern"); nothing to send: false.
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;

    // Channel 1's frequency in MHz (nothing while its edit holds no frequency of the output's range).
    std::optional<double> OutputFrequency() const;

private:
    // The page of the other channel of this module (nullptr on a single module or before the model
    // holds the tile).
    TQAMPropFrame* OtherChannel() const;
    void ShowTSLamp(int state);
    void ShowLamps(const QAMPageCore::TModulatorLamps& lamps);
    bool m_applying = false; // a read or load puts values into the controls
    bool m_built = false;
};
