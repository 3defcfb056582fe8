#pragma once
// The page of an IP input module, which receives a transport stream as UDP datagrams on its own
// Ethernet port: on the "Frontend" sheet the module's MAC address (shown only), the receive address (its
// own unicast address or a multicast group) and UDP port, the data rate at which it sends the stream on,
// the measured input and output bit rates, the FPGA version, the lock lamp and the serial number.
#include "DVBIPPageCore.h"
#include "InModPropBaseFrame.h"

class QGroupBox;
class TAlignMaskEdit;
class TNMSAlarmLED;
class TNMSCheckBox;
class TNMSIPEdit;
class TNMSNumEdit;
class TNumEdit;

class TDVBIPPropFrame : public TInputModPropFrame {
public:
    TDVBIPPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                    bool autoFloat, bool appWindow);

    // Group "Ethernet Schnittstelle"
    QGroupBox* gbEthernet = nullptr;
    TAlignMaskEdit* ameMACAddr = nullptr; // shown only, empty until read
    TNMSCheckBox* cbMulticast = nullptr;
    QWidget* IPPanel = nullptr;
    TNMSIPEdit* ieIPAddr = nullptr;
    QWidget* MultiIPPanel = nullptr;
    TNMSIPEdit* ieMultiIPAddr = nullptr;
    TNMSNumEdit* nePort = nullptr;
    // Group "Ausgang"
    QGroupBox* gbOutput = nullptr;
    TNMSNumEdit* neNCOFreq = nullptr; // bit/s, a multiple of 8 once the operator leaves it
    TNumEdit* neBitRate = nullptr;    // measured, no changed mark
    // Group "Status"
    QGroupBox* gbStatus = nullptr;
    TNMSAlarmLED* ledIICTS = nullptr;
    TNumEdit* neInBitRate = nullptr; // measured, no changed mark
    // Group "FPGA-Version"
    QGroupBox* gbFPGAVer = nullptr;
    QLabel* labFPGAVer = nullptr;

    bool ReadFromDevice() override;
    // The changed values (all of them with "Alle Parameter speichern"), each address whatever the
    // multicast switch says; nothing to send: no datagram, no message, false.
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;
    // The address in use is enabled and drawn in the window-text colour, the other one disabled and grey.
    // Runs on the operator's click and whenever the program sets the switch.
    void cbMulticastClick();
    // Leaving the data rate: into its range, then down to a multiple of 8.
    void neNCOFreqExit();

private:
    void SetMulticast(bool on);
};
