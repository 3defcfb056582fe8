#pragma once
// The tiles of the twelve input and output module types, registered with the device model's factory by
// type string. Each is an input tile with its type string, its texts and one page per channel.
#include "InModBaseFrame.h"

class TDeviceViewFactory;
struct TModFrameArgs;

// One module type: its tile class, type string, kind, channels and texts.
struct TModuleTileType {
    const char* Type;
    const char* ClassName;
    int Kind;
    bool Dual;
    const char* DevName;
    const char* DevDescr;
};
// The twelve types in the order of the module table's documentation.
const std::vector<TModuleTileType>& ModuleTileTypes();
// The type of a type string (compared exactly); nullptr for any other string.
const TModuleTileType* FindModuleTileType(const std::string& typeString);

class TTypedModFrame : public TInputModFrame {
public:
    TTypedModFrame(const TModFrameArgs& args, const TModuleTileType& type);
    const TModuleTileType& Type;
};

// Registers the twelve type tiles and the common-interface tile (replacing stand-ins of the same type
// strings).
void RegisterModuleTiles(TDeviceViewFactory& factory);
