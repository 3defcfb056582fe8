#pragma once
// The tile of a common-interface slot: the CAM name and the "Transportstrom:" lamp; a click opens the
// slot's page.
#include "ModBaseFrame.h"

#include <string>

class QLabel;
class TCIPropFrame;
class TNMSAlarmLED;

// The tile of a common-interface slot: the CAM name and the "Transportstrom:" lamp.
class TCIFrame : public TCommonModFrame {
public:
    TCIFrame(TQZRemux* remux, int kind, int slotIndex, const std::string& swVersion, const std::string& hwVersion,
             bool autoFloat, bool appWindow);
    QLabel* labTS = nullptr;
    TNMSAlarmLED* ledTSStatus = nullptr;
    QLabel* labCAMName = nullptr;
    void SetCAMName(const std::string& name);
    void SetTSLED(int state, int channel);
    TCIPropFrame* Page() const;
};

// Registers the tile for "QZ_CI".
void RegisterCITile(TDeviceViewFactory& factory);
