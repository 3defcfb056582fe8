#pragma once
// The page of an MPEG-AV (SDI) encoder module: the encoder settings of the MPEG-AV page without version
// gates (bitrate choices and video standard always off), and the sheet "Frontend SDI" with the clock and
// input lamps, the TS clock divider and per audio channel its source and gain.
#include "Encoder_PropFrame.h"

class TMPEGSDIPropFrame : public TEncoderPropFrame {
public:
    // The version texts are not used.
    TMPEGSDIPropFrame(TQZRemux* remux, const std::string& moduleType, const std::string& swVersion,
                      const std::string& hwVersion, int kind, int slotIndex, int channel, bool autoFloat,
                      bool appWindow);

    QWidget* tsFrontendSDI = nullptr;
    // "Clock Status"
    QGroupBox* gbClock = nullptr;
    TNMSAlarmLED* ledClock270 = nullptr;
    TNMSAlarmLED* ledClock135 = nullptr;
    // "Eingangs Status"
    QGroupBox* gbInput = nullptr;
    TNMSAlarmLED* ledVideo = nullptr;
    TNMSAlarmLED* ledAudioL = nullptr;
    TNMSAlarmLED* ledAudioR = nullptr;
    // "TS Clock Teiler" (always disabled)
    QGroupBox* gbDivider = nullptr;
    TNMSComboBox* cbDivider = nullptr;
    // "Audio Kanal Links" / "Audio Kanal Rechts"
    QGroupBox* gbLeft = nullptr;
    TNMSComboBox* cbLeftSource = nullptr;
    TNMSRadioGroup* rgLeftGain = nullptr;
    QGroupBox* gbRight = nullptr;
    TNMSComboBox* cbRightSource = nullptr;
    TNMSRadioGroup* rgRightGain = nullptr;

    uint8_t ClockStatus = 0; // bit 0 "dcm 270 MHz 90° locked:", bit 1 "dcm 2*135 locked:"
    uint8_t InputStatus = 0; // bit 0 video, bit 1 audio L, bit 2 audio R

    void ShowClockStatus();
    void ShowInputStatus();
    // A source other than "Analog" needs 48 kHz: the sampling list is set to it and disabled; with both
    // sources on "Analog" it is enabled again.
    void cbAudioSourceChange();
    // "Auslesen", "Speichern" and "Alle Parameter speichern" on both "Frontend" sheets.
    void BFPageControlChange() override;

    bool ReadFromDevice() override;
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;

protected:
    uint8_t ServiceType() const override;

private:
    // While a read or a load sets the controls, the sources' rule waits until both sources are set.
    bool m_settingValues = false;
};
