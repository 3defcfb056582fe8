#pragma once
// One device model for a whole fuzz run, with tiles of every module type made by the target's own
// constructor; its settings file lives in a temporary folder removed at the end.
#include "DeviceViews.h"
#include "Remux.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct TFuzzModel {
    using TTileMaker = std::function<std::unique_ptr<IQZFrame>(const std::string& type)>;
    TDeviceViewFactory Views;
    std::string Dir;
    std::unique_ptr<TQZRemux> Model;
    // baseType: the base unit's type string.
    TFuzzModel(const std::string& baseType, const TTileMaker& make)
    {
        Views.RegisterMainFrame([make, baseType](const TModFrameArgs&) { return make(baseType); });
        for (const char* t : {"DVB-S", "DVB-2S", "DVB-S2", "DVB-C", "DVB-T", "DVB-IP", "DVB-ASI", "DVB-2ASI",
                              "MPEG-AV", "MPEG-SD", "QZ_CI", "QAM", "QAM-2"})
            Views.RegisterModuleFrame(t, [make, t](const TModFrameArgs&) -> std::unique_ptr<ICommonModFrame> {
                return make(t);
            });
        char dir[] = "/tmp/qzfuzz-XXXXXX";
        const char* d = mkdtemp(dir);
        Dir = d ? d : "";
        Model = std::make_unique<TQZRemux>((Dir.empty() ? std::string("/tmp") : Dir) + "/fuzz.dat", &Views);
    }
    ~TFuzzModel()
    {
        Model.reset();
        if (!Dir.empty()) std::filesystem::remove_all(Dir);
    }
};
