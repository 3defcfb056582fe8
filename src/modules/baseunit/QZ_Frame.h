#pragma once
// The base unit's tile: a picture of the device front with model number, serial number, software
// version, the eight status lamps and the labels of the multiplexer ports. A click on the picture opens
// the base unit's page.
#include "ModBaseFrame.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TNMSAlarmLED;
class TQZPropFrame;
class TI2CCommandBlock;

class TQZFrame : public TCommonModFrame {
public:
    // debugMode: the page shows its debug tab.
    TQZFrame(TQZRemux* remux, bool autoFloat, bool debugMode = false);
    ~TQZFrame() override;

    TQZPropFrame* PropFrame() const;

    void UpdateDeviceInfo() override;
    void SetVariant(const std::string& variant);
    void SetShowFilteredServices(bool value);
    void SetShowFilteredPIDs(bool value);
    // Reads the eight lamps (register 64); false (lamps unchanged) without a full reply.
    bool ReadLEDs();
    // The eight status bytes of register 64 on the lamps; false (nothing changed) for any other length.
    bool ShowLEDs(const std::string& data);
    void StreamingStateChanged(bool streaming, bool iptvFormat);

    void SetOriginalSize() override;
    void InstallClickHandlers() override;
    bool LoadProps(TStream* stream) override;

    QWidget* ImagePanel = nullptr;
    QWidget* QZImage = nullptr;
    QLineEdit* edtTyp = nullptr;
    QLineEdit* edtSerNr = nullptr;
    QLineEdit* edtSWVer = nullptr;
    // ledTS1..ledTS6, ledTS, ledPower
    std::array<TNMSAlarmLED*, 8> Leds{};
    QPushButton* btnUpdateLEDs = nullptr;
    QWidget* MXPortPanel = nullptr;
    QWidget* MXPortImage = nullptr;
    QWidget* imgIPStream = nullptr;
    // StaticText1..StaticText9: "MPX 1_1", "MPX 2_1", "MPX 1_2", ... "MPX OUT"
    std::array<QLabel*, 9> StaticText{};

private:
    std::unique_ptr<TI2CCommandBlock> m_cmdBlock;
};

// Registers the base unit's tile with a factory (the slot tiles stay as they are); debugMode is asked
// whenever a tile is made.
void RegisterQZFrame(TDeviceViewFactory& factory, std::function<bool()> debugMode = nullptr);
