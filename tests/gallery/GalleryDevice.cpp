// The device model shared by the gallery pages that play against the in-process emulator.
#include "Gallery.h"

#include "DeviceEmulator.h"
#include "Layer_UDPIPBase.h"
#include "ModBaseFrame.h"
#include "ModuleTiles.h"
#include "Remux.h"

#include <QDir>

#include <cstdio>

// Registers both tile sets in views before the model is built with a pointer to views. It then
// points the transport at the emulator's address and port and connects. When the connection fails
// or module slot 0 is empty, it prints a message and returns nullptr, and the model is destroyed
// with it.
std::unique_ptr<TQZRemux> ConnectGalleryModel(const char* fileName, const DeviceEmulator& emu,
                                              TDeviceViewFactory& views)
{
    RegisterStandInTiles(views);
    RegisterModuleTiles(views);
    auto model = std::make_unique<TQZRemux>((QDir::tempPath() + "/" + fileName).toStdString(), &views);
    model->Transport->SetHost(emu.Address());
    model->Transport->SetPort(emu.Port());
    if (!model->Connect(true) || !model->Modules[0]) {
        std::fprintf(stderr, "the emulated device did not connect\n");
        return nullptr;
    }
    return model;
}
