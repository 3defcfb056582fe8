#pragma once
// The page of an MPEG-AV encoder module: the encoder's settings on the "Frontend" sheet, switched on or
// off by the module's hardware and software versions (bitrate choices on hardware other than 1, the video
// standard from software 1.30, what is encoded and "SECAM" from 1.40), and the encoder's own SDT.
#include "Encoder_PropFrame.h"

class TMPEGAVPropFrame : public TEncoderPropFrame {
public:
    // The version texts are the module's as its tile knows them ("0.0000" for a tile made by a
    // configuration load).
    TMPEGAVPropFrame(TQZRemux* remux, const std::string& moduleType, const std::string& swVersion,
                     const std::string& hwVersion, int kind, int slotIndex, int channel, bool autoFloat,
                     bool appWindow);

    bool VideoStdSupported = false;
    bool MultiplexSupported = false;

    void SetHWVersion(const std::string& text);
    void SetSWVersion(const std::string& text);

    bool ReadFromDevice() override;
    bool WriteToDevice() override;
    bool LoadFromStream(TStream* stream) override;
    bool SaveToStream(TStream* stream) override;

protected:
    uint8_t ServiceType() const override;
};
