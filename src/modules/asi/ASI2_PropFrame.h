#pragma once
// The page of one channel of a dual ASI module: the ASI page with the channel in bits 14-15 of the
// version and receiver registers (the status register is read plain), a "Transport Strom" lamp that
// follows only this channel's bit of the status byte, and neither the ASI-loop display nor the TS
// source choice. Its tile holds two, for channels 1 and 2.
#include "ASI_PropFrame.h"

class TASI2PropFrame : public TASIPropFrame {
public:
    TASI2PropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                   bool autoFloat, bool appWindow);
};
