// qz-gallery --page NAME [--shot FILE.png]: shows the page; with --shot it grabs the window into the
// file once it has been shown and ends (a page with dialogs grabs the screen itself).
#include "Gallery.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

std::map<std::string, GalleryPageFactory>& GalleryPages()
{
    static std::map<std::string, GalleryPageFactory> pages;
    return pages;
}

std::function<void(const QString& file)>& GalleryOwnShot()
{
    static std::function<void(const QString& file)> shot;
    return shot;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string page;
    QString shot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--page") == 0)
            page = argv[++i];
        else if (std::strcmp(argv[i], "--shot") == 0)
            shot = QString::fromLocal8Bit(argv[++i]);
    }
    auto it = GalleryPages().find(page);
    if (it == GalleryPages().end()) {
        std::fprintf(stderr, "usage: qz-gallery --page NAME [--shot FILE.png]; pages:");
        for (const auto& [name, factory] : GalleryPages())
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::unique_ptr<QWidget> window(it->second());
    window->show();
    if (!shot.isEmpty() && GalleryOwnShot()) {
        GalleryOwnShot()(shot);
    } else if (!shot.isEmpty()) {
        QTimer::singleShot(500, [&] {
            window->grab().save(shot);
            // exit, not quit: quit asks the windows to close first, and an embedded view refuses.
            QCoreApplication::exit(0);
        });
    }
    return app.exec();
}
