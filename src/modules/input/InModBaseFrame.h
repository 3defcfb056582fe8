#pragma once
// The tile of every input module and of the QAM output module: per module channel a front-end lamp and
// a transport-stream lamp that follow the channel's page. The type tiles (ModuleTiles.h) derive from it.
#include "ModBaseFrame.h"

class QLabel;
class TNMSAlarmLED;

namespace InModTexts {
extern QString strsFELong;  // "Frontend:"
extern QString strsFEShort; // "FE %d:"
extern QString strsTSLong;  // "Transportstrom:"
extern QString strsTSShort; // "TS %d:"
} // namespace InModTexts

class TInputModFrame : public TCommonModFrame {
public:
    TInputModFrame(TQZRemux* remux, int kind, int slotIndex, bool autoFloat, const char* className, bool dual,
                   const QString& devName, const QString& devDescr);

    QWidget* FE1Panel = nullptr;
    QWidget* FESpacePanel = nullptr;
    QWidget* FE2Panel = nullptr;
    QLabel* labFE1 = nullptr;
    QLabel* labTS1 = nullptr;
    QLabel* labFE2 = nullptr;
    QLabel* labTS2 = nullptr;
    TNMSAlarmLED* ledFE1Status = nullptr;
    TNMSAlarmLED* ledTS1Status = nullptr;
    TNMSAlarmLED* ledFE2Status = nullptr;
    TNMSAlarmLED* ledTS2Status = nullptr;

    int Execute(bool show, bool modal, bool floatIt, QWidget* parent) override;
    void InstallClickHandlers() override;
    void SetFrontendLED(int state, int channel);
    void SetTSLED(int state, int channel);
    void UpdateLayout();
    void UpdateLEDLabels();
    void UpdateInputStrings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceLamps(int left);
    int LampLeft() const { return Dual ? 40 : 96; }
};
