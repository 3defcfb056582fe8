// Gallery pages of the localisation windows: the start-up splash and the about window over a patterned
// backdrop (so the see-through bands show), and the language picker opened.
#include "Gallery.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "NAVO_Language.h"
#include "Splash_01.h"
#include "lcLangCombo.h"

namespace {

// A 1280 by 1024 window painted as a checkerboard of 20-pixel squares in two blues, so any part of
// a splash that lets the background through shows the pattern.
class TBackdrop : public QWidget {
public:
    TBackdrop()
    {
        setWindowTitle("Backdrop");
        setGeometry(0, 0, 1280, 1024);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // x and y are multiples of 20, so ((x + y) / 20) % 2 alternates square by square. For
        // example, (20, 0) gives 1 and the darker blue, while (20, 20) gives 2 % 2 = 0 and the
        // lighter one.
        for (int y = 0; y < height(); y += 20)
            for (int x = 0; x < width(); x += 20)
                p.fillRect(x, y, 20, 20, ((x + y) / 20) % 2 ? QColor(40, 60, 110) : QColor(70, 100, 160));
    }
};

QWidget* SplashPage(bool info)
{
    CreateLangDataModule();
    auto* backdrop = new TBackdrop;
    // The splash opens 300 ms later as its own window above the backdrop. The timer has no context
    // object, so it fires whether or not the backdrop still exists.
    QTimer::singleShot(300, [info] {
        if (info) ShowInfoSplash();
        else ShowStartupSplash();
    });
    return backdrop;
}

// Paints three stripes on a 20 by 12 image. Horizontal stripes are 4 pixels high. Vertical stripes
// are 7 pixels wide and start at 0, 6 and 13 (i * 20 / 3 in integers), so the last one ends
// exactly at x = 20.
QImage Flag(const QColor& a, const QColor& b, const QColor& c, bool vertical)
{
    QImage img(20, 12, QImage::Format_RGB32);
    QPainter p(&img);
    for (int i = 0; i < 3; ++i) {
        const QColor& col = i == 0 ? a : i == 1 ? b : c;
        if (vertical) p.fillRect(i * 20 / 3, 0, 7, 12, col);
        else p.fillRect(0, i * 4, 20, 4, col);
    }
    return img;
}

QWidget* PickerPage()
{
    // Static so that it outlives the combo, which is given its address. The language names are set
    // again each time the page is made.
    static TlcLangDispatcher dispatcher;
    dispatcher.SetLangNames({"German", "English", "French"});
    auto* w = new QWidget;
    w->setWindowTitle("Sprache");
    w->setGeometry(100, 100, 260, 160);
    auto* lay = new QVBoxLayout(w);
    lay->addWidget(new QLabel("Sprache der Oberfl\u00e4che:"));
    auto* combo = new TlcLangCombo;
    std::vector<TLanguageInfo> infos(3);
    infos[0].FlagImage = Flag(Qt::black, Qt::red, QColor(255, 204, 0), false);
    infos[0].LanguageName = "Deutsch";
    infos[1].FlagImage = Flag(QColor(1, 33, 105), Qt::white, QColor(200, 16, 46), false);
    infos[2].FlagImage = Flag(QColor(0, 35, 149), Qt::white, QColor(237, 41, 57), true);
    infos[2].LanguageName = "Fran\u00e7ais";
    combo->SetLanguageInfos(infos);
    combo->SetlcLangDispatcher(&dispatcher);
    combo->Loaded();
    lay->addWidget(combo);
    lay->addStretch();
    // The popup opens 400 ms after the page is built, on a timer bound to combo, so the list shows
    // open and the timer does nothing if the combo is destroyed first.
    QTimer::singleShot(400, combo, [combo] { combo->showPopup(); });
    return w;
}

GalleryPage splashPage("splash", [] { return SplashPage(false); });
GalleryPage aboutPage("about", [] { return SplashPage(true); });
GalleryPage pickerPage("langpicker", [] { return PickerPage(); });

} // namespace
