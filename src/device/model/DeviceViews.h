#pragma once
// What the device model needs of the windows that show the device: the base-unit tile and the slot
// tiles with their property pages. The Qt tiles implement these interfaces and register their
// constructors with a TDeviceViewFactory; the model creates every tile through the factory and calls
// only the operations below. Plain C++, no Qt.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TStream;
class TQZRemux;

// Texts of the property-page base that the model shows through OnMessage. German defaults; the page
// base overwrites them with the active language in its UpdateStrings.
namespace ModulePageTexts {
extern std::string strsLayerStatusTimeout;  // "Timeout!"
extern std::string strsCmdsNotAllProcessed; // "Ein oder mehrere Befehle wurden NICHT verarbeitet!"
} // namespace ModulePageTexts

// Module kinds of the module table (and the base unit).
enum TModuleKind : int { mkBaseUnit = 0, mkInput = 1, mkCI = 2, mkOutput = 3 };

// A property page of one module channel.
class ICommonModPropFrame {
public:
    virtual ~ICommonModPropFrame() = default;
    // Input pages show the output load: rate sum in kbit/s against the output rate in bit/s.
    // Other pages ignore it.
    virtual void ShowSelectedRate(int32_t outputRate, uint8_t packetMode, double rateSum) = 0;
};

// A tile: the base unit's or a slot's.
class ICommonModFrame {
public:
    virtual ~ICommonModFrame() = default;
    // The type string: "QZ", "QZ-1", "QZ-2" for the base unit, the module-table string for a slot.
    virtual std::string GetTypeString() const = 0;
    // Channel 1, then channel 2 when present: with a stream the pages read their blocks from it,
    // without one they read their values from the device.
    // False when a page could not read its block or its values.
    virtual bool LoadProps(TStream* stream) = 0;
    virtual void SaveProps(TStream* stream) = 0;
    // The page of channel 1 or 2; nullptr for a missing page or any other channel.
    virtual ICommonModPropFrame* GetPropFrame(int channel) = 0;
};

// The base-unit tile.
class IQZFrame : public ICommonModFrame {
public:
    // Shows the model's Model, Serial and Firmware again and adapts the type string to the model.
    virtual void UpdateDeviceInfo() = 0;
};

// Arguments of every tile constructor, in the constructors' order.
struct TModFrameArgs {
    TQZRemux* Model = nullptr;
    int Kind = mkBaseUnit;      // 0 base unit, 1 input, 2 CI, 3 output
    int SlotIndex = -1;         // from 0; -1 for the base unit
    std::string SoftwareVersion; // "%d.%.4d" of the module-table word; empty for the base unit
    std::string HardwareVersion;
    bool FloatingAllowed = true;
    bool TaskbarButton = false;
};

using TModFrameCreator = std::function<std::unique_ptr<ICommonModFrame>(const TModFrameArgs&)>;
using TQZFrameCreator = std::function<std::unique_ptr<IQZFrame>(const TModFrameArgs&)>;

// The tile constructors, keyed by type string (slot tiles) and by the base-unit kind.
class TDeviceViewFactory {
public:
    // The program's factory; the GUI registers its tiles here at start-up.
    static TDeviceViewFactory& Global();

    void RegisterMainFrame(TQZFrameCreator creator) { m_main = std::move(creator); }
    void RegisterModuleFrame(const std::string& typeString, TModFrameCreator creator);
    void Clear();

    bool HasModuleFrame(const std::string& typeString) const { return m_modules.count(typeString) != 0; }
    // nullptr when nothing is registered (or the constructor gave none).
    std::unique_ptr<IQZFrame> CreateMainFrame(const TModFrameArgs& args) const;
    std::unique_ptr<ICommonModFrame> CreateModuleFrame(const std::string& typeString,
                                                       const TModFrameArgs& args) const;

private:
    TQZFrameCreator m_main;
    std::map<std::string, TModFrameCreator> m_modules;
};

// The thirteen module type strings with the kind of module-table entry they belong to; 0 for any other
// string (compared exactly, case included).
int ModuleKindOfType(const std::string& typeString);
// Number of module channels (property pages) of a type: 2 for the dual-channel types, else 1.
int ChannelsOfType(const std::string& typeString);
