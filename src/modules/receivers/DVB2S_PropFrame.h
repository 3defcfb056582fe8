#pragma once
// The page of one channel of a dual DVB-S module: the DVB-S page with the channel in bits 14-15 of
// every register code (the status register's too), the received bit rate, the code rates of the dual
// module and a lamp that follows only this channel's bit of the status byte. Its tile holds two, for
// channels 1 and 2.
#include "DVBS_PropFrame.h"

class TDVB2SPropFrame : public TDVBSPropFrame {
public:
    TDVB2SPropFrame(TQZRemux* remux, const std::string& moduleType, int kind, int slotIndex, int channel,
                    bool autoFloat, bool appWindow);
};
