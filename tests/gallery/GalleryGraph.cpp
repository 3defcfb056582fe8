// qz-gallery --page graph: the data-rate graph (stacked areas with the maximum line, and the line
// style), the output-load gauge at four positions, an info panel, and balloons near each corner of
// the screen.
#include "BalloonHint.h"
#include "Gallery.h"
#include "InfoPanel.h"
#include "QProgBar.h"
#include "RAG.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Renders off screen into a 600 by 305 image and returns it as a pixmap inside a label, so the
// TRAG object is gone once the function returns. The same ten graphs and sixty value sets are used
// for both styles.
QLabel* GraphImage(uint8_t style, bool stacked)
{
    TRAG g(600, 305);
    g.SetXStep(10);
    g.SetStacked(stacked);
    g.SetGridOnTop(true);
    g.SetMaxLineVisible(true);
    g.SetTopRightCaption(QStringLiteral("12,345"));
    g.SetShowTopRightCaption(true);
    for (int i = 0; i < 10; ++i)
        g.NewGraph(static_cast<int16_t>(0x100 + i * 0x10), 60, GraphColor(i), style);
    for (int step = 0; step < 60; ++step) {
        TGraphValues v;
        for (int i = 0; i < 10; ++i) {
            // wave swings between 0.6 and 1.4, and the offset of 7 steps per graph keeps the
            // curves out of step. For example, graph 0 at step 0 has sin 0, so wave is 1.0 and the
            // value is 200000; graph 2 has a base of 320000.
            const double wave = 1.0 + 0.4 * std::sin((step + i * 7) / 6.0);
            v.push_back({static_cast<int16_t>(0x100 + i * 0x10), static_cast<int64_t>((200000 + i * 60000) * wave)});
        }
        g.AddValues(v);
    }
    g.Render(true);
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(g.GetPicture()));
    return label;
}

// Returns a bar with a fixed size, maximum 100, and its position shown as a percentage in the
// caption. The page also passes 150, which is above the maximum.
TQProgressBar* Gauge(int position)
{
    // The input page's output-load gauge.
    auto* b = new TQProgressBar;
    b->setFixedSize(137, 16);
    b->setBarKind(TQBarKind::bkCylinder);
    b->setBarLook(TQBarLook::blGlass);
    b->setRoundCorner(true);
    b->setBackgroundColor(0xFFFFFF);
    b->setStartColor(0x00FF00);
    b->setFinalColor(0x0000FF);
    b->setShapeColor(7617536);
    b->setMaximum(100);
    b->setCaptionAlign(Qt::AlignHCenter);
    b->setShowPosAsPct(true);
    b->setAutoCaption(true);
    b->setPosition(position);
    return b;
}

QWidget* MakePage()
{
    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Datenrate"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Gestapelt, Fläche, Maximallinie, Gitter oben")), 0, 0);
    grid->addWidget(GraphImage(TRAGGraph::gsArea, true), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Linien")), 2, 0);
    grid->addWidget(GraphImage(TRAGGraph::gsLine, false), 3, 0);
    auto* gauges = new QVBoxLayout;
    // Four gauges at 0, 50, 100 and 150 out of 100, each under a label that states its position.
    for (int pct : {0, 50, 100, 150}) {
        gauges->addWidget(new QLabel(QStringLiteral("Position %1 von 100").arg(pct)));
        gauges->addWidget(Gauge(pct));
    }
    gauges->addSpacing(12);
    auto* info = new TInfoPanel;
    info->setFixedSize(180, 120);
    info->SetLines({QString(), QString(), QString(), QStringLiteral("PID 0x0100 Video"), QStringLiteral("PID 0x0110 Audio"),
                    QStringLiteral("PID 0x0120 Teletext"), QStringLiteral("PID 0x0130 EPG")});
    info->SetCycled(true);
    info->SetActive(true);
    gauges->addWidget(new QLabel(QStringLiteral("Info-Panel")));
    gauges->addWidget(info);
    gauges->addStretch();
    grid->addLayout(gauges, 1, 1, 3, 1);

    // Balloons near the four corners of the screen (separate windows: a screenshot of the whole
    // screen shows them).
    QTimer::singleShot(200, page, [page] {
        // Runs 200 ms after the page is built, on a timer owned by page, so no balloon is made
        // once the page is gone. Each point is 40 pixels in from one corner of the primary
        // screen's available area.
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint corners[4] = {a.topLeft() + QPoint(40, 40), a.topRight() + QPoint(-40, 40),
                                   a.bottomLeft() + QPoint(40, -40), a.bottomRight() + QPoint(-40, -40)};
        const char* names[4] = {"Video", "Audio", "Teletext", "EPG"};
        for (int i = 0; i < 4; ++i) {
            auto* hint = new TBalloonHint(page);
            // Odd indexes are the top-right and bottom-right corners, so only those two balloons
            // get a close button.
            hint->Options = i % 2 ? boShowCloseBtn : 0;
            // The title is the name plus the PID as four hex digits; for example, i = 2 gives
            // "Teletext" and "PID 0x0102". Each balloon stays for 60000 ms.
            hint->ShowAtPoint(nullptr, corners[i],
                              QStringLiteral("%1\r\nPID 0x%2").arg(QLatin1String(names[i])).arg(0x100 + i, 4, 16, QLatin1Char('0')),
                              QStringLiteral("Min: 1,234 MBit/s\r\nMax: 5,678 MBit/s"), 60000, ikInformation);
        }
    });
    return page;
}

GalleryPage graphPage("graph", MakePage);

} // namespace
