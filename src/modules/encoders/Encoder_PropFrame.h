#pragma once
// What the two encoder pages (MPEG-AV and MPEG-AV (SDI)) share: on the "Frontend" sheet the encoder's
// settings (bitrate, what is encoded, video standard, audio, GOP, test picture), the module status lamp,
// the factory-settings button, the names of the encoder's service in the output SDT and the ISO 639
// language choice that the output PMT builder reads; the encoder's own SDT built from the names and the
// analysed PAT (the stream carries only PAT and PMT); the page block fields both keep.
#include "EncoderPageCore.h"
#include "InModPropBaseFrame.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TNMSAlarmLED;
class TNMSComboBox;
class TNMSEdit;
class TNMSRadioGroup;

namespace EncoderTexts {
// "strsNamesTooLong": the two names do not fit one service descriptor.
extern QString strsNamesTooLong;
} // namespace EncoderTexts

class TEncoderPropFrame : public TInputModPropFrame {
public:
    // The service name's default is `serviceNameFormat` filled with the module type and the slot number.
    TEncoderPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                      bool autoFloat, bool appWindow, const char* className, const char* serviceNameFormat);

    // Group "Video"
    QGroupBox* gbVideo = nullptr;
    TNMSRadioGroup* rgBitrateMode = nullptr; // "Bitrate"
    TNMSComboBox* cbCBRRate = nullptr;
    QLabel* labVBR = nullptr;
    TNMSComboBox* cbVBRRate = nullptr;
    TNMSComboBox* cbGOP = nullptr;
    TNMSRadioGroup* rgTestPicture = nullptr; // "Testbild"
    TNMSRadioGroup* rgVideoStd = nullptr;    // "Video Standard"
    TNMSRadioGroup* rgMultiplex = nullptr;   // "Encodieren"
    // Group "Audio"
    QGroupBox* gbAudio = nullptr;
    TNMSRadioGroup* rgAudioSignal = nullptr;
    TNMSComboBox* cbAudioBitrate = nullptr;
    TNMSComboBox* cbAudioMode = nullptr;
    TNMSComboBox* cbSampling = nullptr;
    TNMSComboBox* cbEmphasis = nullptr;
    // Group "Eingangstransportstrom" (module status) and the factory settings
    QGroupBox* gbStatus = nullptr;
    TNMSAlarmLED* ledStatus = nullptr;
    QPushButton* btnPreset = nullptr;
    // Group "SDT Kennung"
    QGroupBox* gbSDT = nullptr;
    TNMSEdit* edProviderName = nullptr;
    TNMSEdit* edServiceName = nullptr;
    // Group "ISO 639 Language Code": neither sent nor stored; the output PMT builder reads them by name.
    QGroupBox* gbISO = nullptr;
    QCheckBox* cbAddLangCode = nullptr;
    QComboBox* cbAudioType = nullptr;
    QComboBox* cbISOLang = nullptr;

    // Lamp state of the module status: 1 for 0x30, 7 for 0x31, else 6.
    int StatusLEDState() const { return EncoderPageCore::StatusLEDState(ModuleStatus); }
    // The page's SDT: one actual-TS section with the encoder's service, shown in the SDT view. Names that
    // together do not fit a service descriptor leave the SDT empty and say so (false).
    bool BuildOwnSDT();
    void FillLanguageList();
    // "Factory Settings": on Yes the module's defaults (0x113, result not reported), then "Auslesen".
    void btnPresetClick();
    // "TS laden", then the SDT of the analysed PAT.
    void btnGetSampleClick() override;
    void UpdateStrings() override;

    // A setting's item index (-1 no choice) and its control.
    int Setting(EncoderPageCore::TSetting s) const;
    void SetSetting(EncoderPageCore::TSetting s, int index);

protected:
    // Service type of the SDT's service descriptor.
    virtual uint8_t ServiceType() const = 0;
    QWidget* SettingControl(EncoderPageCore::TSetting s) const { return m_settings[s]; }
    // The settings to write: each changed one, or all with "Alle Parameter speichern".
    EncoderPageCore::TToWrite SettingsToWrite() const;
    bool NamesToWrite() const;
    // The commands of a write; nothing to send succeeds without a datagram.
    bool RunWrite(const ModPageCore::TCommandList& commands);
    // The module status and its lamp, reported to the tile.
    void ShowModuleStatus(int32_t status);
    // The settings a read gave (the others stay).
    void TakeSettings(const EncoderPageCore::TReadValues& v);
    std::vector<std::string> Answers() const;
    EncoderPageCore::TBlock PageBlock() const;
    // Serial number, status with its lamp, the twelve settings and the names.
    void ApplyBlock(const EncoderPageCore::TBlock& b);
    // Places the groups on the "Frontend" sheet.
    void ArrangeSheet();

private:
    std::array<QWidget*, EncoderPageCore::SettingCount> m_settings{};
};
