#pragma once
// qz-gallery: shows one page of our own controls for a screenshot. Each page file registers itself
// with a static GalleryPage object: `static GalleryPage page("controls", [] { return new QWidget; });`

#include <QString>

#include <functional>
#include <map>
#include <string>

class QWidget;

using GalleryPageFactory = std::function<QWidget*()>;

std::map<std::string, GalleryPageFactory>& GalleryPages();

struct GalleryPage {
    GalleryPage(const std::string& name, GalleryPageFactory factory) { GalleryPages()[name] = std::move(factory); }
};

// A page that takes its own screenshot (the whole screen, with the dialogs it opens) sets this when it is
// created; main then hands it the --shot file instead of grabbing the page's window.
std::function<void(const QString& file)>& GalleryOwnShot();
