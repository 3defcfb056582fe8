#pragma once
// qz-gallery: shows one page of our own controls for a screenshot. Each page file registers itself
// with a static GalleryPage object: `static GalleryPage page("controls", [] { return new QWidget; });`

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class DeviceEmulator;
class QWidget;
class TDeviceViewFactory;
class TQZRemux;

using GalleryPageFactory = std::function<QWidget*()>;

std::map<std::string, GalleryPageFactory>& GalleryPages();

struct GalleryPage {
    GalleryPage(const std::string& name, GalleryPageFactory factory) { GalleryPages()[name] = std::move(factory); }
};

// A page that takes its own screenshot (the whole screen, with the dialogs it opens) sets this when it is
// created; main then hands it the --shot file instead of grabbing the page's window.
std::function<void(const QString& file)>& GalleryOwnShot();

// The device model of a page that plays against an in-process emulator: every tile type registered in
// views, connected to emu, with a module in slot 1; nullptr (after a message) when it is not so.
// fileName: the model's settings file in the temporary folder.
std::unique_ptr<TQZRemux> ConnectGalleryModel(const char* fileName, const DeviceEmulator& emu,
                                              TDeviceViewFactory& views);
