#pragma once
// qz-gallery: shows one page of our own controls for a screenshot. Each page file registers itself
// with a static GalleryPage object: `static GalleryPage page("controls", [] { return new QWidget; });`

#include <functional>
#include <map>
#include <string>

class QWidget;

using GalleryPageFactory = std::function<QWidget*()>;

std::map<std::string, GalleryPageFactory>& GalleryPages();

struct GalleryPage {
    GalleryPage(const std::string& name, GalleryPageFactory factory) { GalleryPages()[name] = std::move(factory); }
};
