/*
 * Builds and runs the single splash/about window. The constructor places fixed-position bands, a
 * drawn picture, labels, an info panel and two single-shot timers. FormCreate then sizes the
 * bands, cuts the window mask, links the translation object and reads the settings.
 * ShowStartupSplash and ShowInfoSplash create the window and record it in a guarded static
 * pointer, and do nothing while one exists. ReleaseSplash clears that pointer, stops the timers
 * and the application-wide click filter, and schedules deletion. The start-up splash ends on
 * ShowTimer; the about window's second timer runs StartInformation, which swaps the labels for the
 * scrolling panel and installs the filter that closes the window on a press.
 */
#include "Splash_01.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "IniFile.h"
#include "InfoPanel.h"
#include "NAVO_Language.h"
#include "lcQtLang.h"

namespace {

// QPointer becomes null when the window is destroyed, so the stored pointer cannot dangle even if
// the window is deleted by some route other than ReleaseSplash.
QPointer<TNAVOSplash_01>& Instance()
{
    static QPointer<TNAVOSplash_01> splash;
    return splash;
}

const QColor kOlive(128, 128, 0);

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The maker's fixed texts: neutral placeholders.
const char* const kMakerLines[] = {"Musterfirma GmbH", "Beispielstra\u00dfe 1", "00000 Musterstadt"};
const char* const kMail = "E-Mail: info@example.com";

// Our own drawings: a thin bar under the frame's top edge, and a dish with signal waves.
QPixmap GradientPicture(int w, int h)
{
    // The minimum of 1 keeps the image valid when the strip's computed width or height is zero or
    // negative.
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, img.width(), 0);
    g.setColorAt(0, QColor(64, 96, 160));
    g.setColorAt(1, Qt::white);
    p.fillRect(img.rect(), g);
    return QPixmap::fromImage(img);
}

QImage DishPicture()
{
    QImage img(224, 189, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Signal waves.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(64, 96, 160, 200 - 40 * i), 5));
        const int r = 30 + 22 * i;
        // Each ring's radius grows by 22 and its alpha falls by 40: ring 0 has r 30 and alpha 200,
        // ring 3 has r 96 and alpha 80. All rings are centred at (150, 40) and sweep 70 degrees
        // from 200 degrees, with Qt taking angles in sixteenths.
        p.drawArc(QRect(150 - r, 40 - r, 2 * r, 2 * r), 200 * 16, 70 * 16);
    }
    // The dish.
    QPainterPath dish;
    dish.moveTo(40, 70);
    dish.quadTo(60, 170, 170, 150);
    dish.lineTo(40, 70);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(200, 205, 215));
    p.drawPath(dish);
    p.drawLine(105, 110, 150, 60);
    p.setBrush(QColor(64, 96, 160));
    p.drawEllipse(QPoint(150, 60), 7, 7);
    // Stand.
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(95, 150, 16, 30);
    p.drawRect(70, 178, 66, 8);
    return img;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color = Qt::black)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    l->move(x, y);
    // The label is sized to its current text, so after any later text change adjustSize must run
    // again, as ReadSettings does.
    l->adjustSize();
    return l;
}

QFont Arial(int px, bool bold = false, bool italic = false)
{
    QFont f("Arial");
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

std::string SplashSettingsFile()
{
    // Settings come from the language module's file when that module exists, else from the
    // executable's path with its extension changed to ".dat".
    if (TLangDataModule* dm = LangDataModule()) return dm->SettingsFileName();
    return ChangeFileExt(CurrentExecutablePath(), ".dat");
}

} // namespace

const char* const TNAVOSplash_01::kUrl = "https://www.example.com/";

std::function<void(TPrgVerInfo&)>& TNAVOSplash_01::VersionInfoHook()
{
    // The default calls GetProgramVersionInfo. Tests replace it through the returned reference,
    // and ReadSettings skips the call when the hook is empty.
    static std::function<void(TPrgVerInfo&)> hook = [](TPrgVerInfo& info) { GetProgramVersionInfo(info); };
    return hook;
}

std::function<void(const QUrl&)>& TNAVOSplash_01::OpenUrlHook()
{
    static std::function<void(const QUrl&)> hook = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return hook;
}

TNAVOSplash_01::TNAVOSplash_01(QWidget* parent) : TCommonSplash(parent)
{
    setObjectName("NAVOSplash_01");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle("NAVO Splash");
    setFixedSize(435, 236);
    setFont(Arial(11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    TopShape = new QWidget(this);
    TopShape->setObjectName("TopShape");
    TopShape->setGeometry(0, 0, 435, 65);
    RightShape = new QWidget(this);
    RightShape->setObjectName("RightShape");
    // Only the position is set here; FormCreate gives RightShape its size from the window's width
    // and height.
    RightShape->move(411, 65);
    for (QWidget* band : {TopShape, RightShape}) {
        band->setAutoFillBackground(true);
        QPalette bp = band->palette();
        bp.setColor(QPalette::Window, kOlive);
        band->setPalette(bp);
    }
    FrameBevel = new QFrame(this);
    FrameBevel->setObjectName("FrameBevel");
    FrameBevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Gradient = new QLabel(this);
    Gradient->setObjectName("Gradient");
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(192, 17, 224, 189);
    Image1->setPixmap(QPixmap::fromImage(DishPicture()));

    const QColor silver(192, 192, 192);
    PrgLabel_1s = MakeLabel(this, "PrgLabel_1s", "NAVO", 22, 86, Arial(21), silver);
    PrgLabel_1 = MakeLabel(this, "PrgLabel_1", "NAVO", 24, 88, Arial(21));
    PrgLabel_2s = MakeLabel(this, "PrgLabel_2s", "Software", 22, 118, Arial(21), silver);
    PrgLabel_2 = MakeLabel(this, "PrgLabel_2", "Software", 24, 120, Arial(21));
    RelLabel = MakeLabel(this, "RelLabel", "Release", 40, 168, Arial(19, false, true));
    SloganLabel = MakeLabel(this, "SloganLabel", "Technik zum Ausprobieren", 16, 196, Arial(12, true, true));
    CopyrightLabel = MakeLabel(this, "CopyrightLabel", "Copyright (c) Musterfirma GmbH", 16, 216, Arial(9));
    URLLabel = MakeLabel(this, "URLLabel", "www.example.com", 256, 216, [] {
        QFont f = Arial(11);
        f.setUnderline(true);
        return f;
    }(), QColor(0, 0, 160));
    URLLabel->setCursor(Qt::PointingHandCursor);

    InfoPanel = new TInfoPanel(this);
    InfoPanel->setObjectName("InfoPanel");
    InfoPanel->hide();
    InfoPanel->SetTransparent(true);
    InfoPanel->SetCycled(true);
    InfoPanel->SetInterval(50);

    ShowTimer = new QTimer(this);
    ShowTimer->setObjectName("ShowTimer");
    ShowTimer->setSingleShot(true);
    ShowTimer->setTimerType(Qt::PreciseTimer); // never before the time has passed
    QObject::connect(ShowTimer, &QTimer::timeout, this, [this] { ShowTimerTimer(); });
    m_infoStep = new QTimer(this);
    m_infoStep->setSingleShot(true);
    // The about window's second step follows one second after the window is shown.
    m_infoStep->setInterval(1000);
    QObject::connect(m_infoStep, &QTimer::timeout, this, [this] { StartInformation(); });

    // FormCreate measures the bands and reads the picture for the mask, so it must run after every
    // child above exists.
    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TNAVOSplash_01::~TNAVOSplash_01()
{
    // The application-wide filter must not outlive the window; this covers deletion by any route,
    // not only ReleaseSplash.
    if (m_hooked) qApp->removeEventFilter(this);
    if (Instance() == this) Instance() = nullptr;
}

void TNAVOSplash_01::FormCreate()
{
    // m_busy makes lcLang1ChangeLanguage ignore language notifications fired during construction,
    // since FormCreate reads the settings and fills the lines itself.
    m_busy = true;
    const int w = width(), h = height();
    // With 435 x 236, a 65-high top band and RightShape at x 411, RightShape becomes 24 x 171. The
    // frame covers (0,65) at 411 x 171, and the gradient strip is 408 x 6 at (1,66).
    RightShape->resize(w - RightShape->x(), h - TopShape->height());
    FrameBevel->setGeometry(0, TopShape->height(), w - RightShape->width(), h - TopShape->height());
    Gradient->setGeometry(FrameBevel->x() + 1, FrameBevel->y() + 1, FrameBevel->width() - 3, 6);
    Gradient->setPixmap(GradientPicture(Gradient->width(), Gradient->height()));
    // Stacking: bands and frame at the back, the picture, then the texts.
    FrameBevel->lower();
    TopShape->lower();
    RightShape->lower();
    // The mask is taken from the geometry set just above, so it has to come after the resizing.
    UpdateMask();
    m_lang = std::make_unique<TQtLang>(this, "TNAVOSplash_01");
    m_lang->Lang().OnChangeLanguage = [this](TlcCustomLang*) { lcLang1ChangeLanguage(); };
    m_lang->Link();
    ReadSettings();
    FillInfoLines();
    m_busy = false;
}

void TNAVOSplash_01::UpdateMask()
{
    // Olive is see-through: the two bands are cut out, the picture that overlaps them stays.
    QRegion visible(rect());
    visible -= QRegion(TopShape->geometry());
    visible -= QRegion(RightShape->geometry());
    const QImage pic = Image1->pixmap().toImage();
    // The picture's alpha mask is added back after the bands are cut out. The dish therefore stays
    // visible where it overlaps a band, while its transparent pixels there stay see-through.
    if (!pic.isNull()) visible += QRegion(QBitmap::fromImage(pic.createAlphaMask())).translated(Image1->pos());
    setMask(visible);
}

void TNAVOSplash_01::lcLang1ChangeLanguage()
{
    if (m_busy) return;
    ReadSettings();
    FillInfoLines();
}

void TNAVOSplash_01::ReadSettings()
{
    const TIniFile ini(SplashSettingsFile());
    PrgLabel_1->setText(Q(ini.ReadString("SPLASH", "PrgName1", "NAVO")));
    PrgLabel_2->setText(Q(ini.ReadString("SPLASH", "PrgName2", "Software")));
    // 0 or less: the time is up at once (the splash goes at the first pass of the event loop).
    ShowTimer->setInterval(std::max(0, ini.ReadInteger("SPLASH", "ShowTime", 3000)));
    m_showSplash = ini.ReadBool("SPLASH", "ShowSplash", true);
    // Reset before the hook runs, so a hook that fills nothing leaves empty fields rather than the
    // previous values.
    m_verInfo = TPrgVerInfo();
    if (VersionInfoHook()) VersionInfoHook()(m_verInfo);
    std::string version;
    FormatVersionString(m_verInfo.FileVersion, 2, version);
    // Any flags text containing "Pre" makes the label read "Pre-Release" followed by the version.
    const bool pre = m_verInfo.Flags.find("Pre") != std::string::npos;
    RelLabel->setText(QString(pre ? "Pre-Release" : "Release") + " " + Q(version));
    // The silver shadow labels sit two pixels up and left of the black ones and must carry the
    // same text.
    PrgLabel_1s->setText(PrgLabel_1->text());
    PrgLabel_2s->setText(PrgLabel_2->text());
    for (QLabel* l : {PrgLabel_1, PrgLabel_1s, PrgLabel_2, PrgLabel_2s, RelLabel}) l->adjustSize();
    // An empty second name hides both that line and its shadow.
    if (PrgLabel_2->text().isEmpty()) {
        PrgLabel_2->hide();
        PrgLabel_2s->hide();
    }
}

void TNAVOSplash_01::FillInfoLines()
{
    InfoPanel->SetLines({});
    InfoPanel->Rebuild();
    using namespace NAVO_CoreLib_Texts;
    auto text = [](const char* key) {
        TLangDataModule* dm = LangDataModule();
        // Without a language module, the telephone and fax lines come out as empty strings.
        return dm ? Q(dm->Lang->TranslatedString(key)) : QString();
    };
    const TPrgVerInfo& v = m_verInfo;
    QStringList lines;
    // The empty strings become blank lines that separate the groups in the scrolling panel.
    lines << "NAVO" << PrgLabel_1->text() + " " + PrgLabel_2->text() << Q(v.FileDescription) << Q(v.ProductName) << ""
          << Q(sFileVer) + " " + Q(v.FileVersion) << Q(sProdVer) + " " + Q(v.ProductVersion) << Q(v.Comments)
          << Q(v.Flags) << "" << Q(sIntName) + ": " + Q(v.InternalName) << ""
          << Q(sCopyright) + " " + Q(v.Copyright) << "" << "";
    for (const char* l : kMakerLines) lines << QString::fromUtf8(l);
    lines << text("strNAVO_Globals_sTelefon") << text("strNAVO_Globals_sFax") << kMail;
    InfoPanel->SetLines(lines);
}

void TNAVOSplash_01::ShowTimerTimer()
{
    ShowTimer->stop();
    // The timer has fired, so the start-up splash closes itself here.
    ReleaseSplash();
}

void TNAVOSplash_01::URLLabelClick()
{
    try {
        // Exceptions from the hook are swallowed, so a failing link opener cannot break the press
        // handling that called it.
        if (OpenUrlHook()) OpenUrlHook()(QUrl(kUrl));
    } catch (...) {
        // Opening the link is best effort.
    }
}

void TNAVOSplash_01::StartInformation()
{
    // The labels overlapping the panel's area are hidden; the slogan and URL labels stay in view.
    for (QLabel* l : {PrgLabel_1, PrgLabel_1s, PrgLabel_2, PrgLabel_2s, RelLabel, CopyrightLabel}) l->hide();
    repaint();
    // The panel sits inside the frame: with the frame at (0,65) and 171 high, it covers (8,77) at
    // 217 x 151.
    InfoPanel->setGeometry(FrameBevel->x() + 8, FrameBevel->y() + 12, 217, FrameBevel->height() - 20);
    InfoPanel->SetBevelOuter(bvNone);
    InfoPanel->SetTransparent(true);
    InfoPanel->show();
    InfoPanel->raise();
    InfoPanel->SetCycled(true);
    InfoPanel->SetActive(true);
    // The filter is installed once. m_hooked records this so that ReleaseSplash and the destructor
    // remove it.
    if (!m_hooked) {
        qApp->installEventFilter(this);
        m_hooked = true;
    }
}

bool TNAVOSplash_01::eventFilter(QObject* watched, QEvent* e)
{
    // Only mouse presses are handled; every other event goes to the base filter.
    if (e->type() != QEvent::MouseButtonPress) return TCommonSplash::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::LeftButton && me->button() != Qt::MiddleButton) return false;
    const QPoint at = me->globalPosition().toPoint();
    // Presses whose point is not over this window pass on to their own target.
    if (FindControlOfClassAt<TNAVOSplash_01>(at) != this) return false; // another window's press
    // A press on the link opens it and leaves the window open; a press anywhere else closes the
    // window. Both are consumed.
    if (childAt(mapFromGlobal(at)) == URLLabel) URLLabelClick();
    else ReleaseSplash();
    return true; // the press goes no further
}

TNAVOSplash_01* CurrentSplash() { return Instance().data(); }

void ShowStartupSplash()
{
    // At most one window exists: a call made while one exists does nothing.
    if (Instance()) return;
    auto* s = new TNAVOSplash_01();
    Instance() = s;
    s->InfoPanel->hide();
    // The start-up splash shows only the labels; the panel stays hidden and inactive.
    s->InfoPanel->SetActive(false);
    // With ShowSplash false the window is never shown and is released at once.
    if (s->ShowSplashFlag()) {
        s->ShowTimer->start();
        s->show();
        s->repaint();
    } else {
        ReleaseSplash();
    }
}

void ShowInfoSplash()
{
    if (Instance()) return;
    auto* s = new TNAVOSplash_01();
    Instance() = s;
    // The timer is stopped, so the about window closes only on a press.
    s->ShowTimer->stop();
    s->show();
    s->repaint();
    // The second step comes from a timer: no nested event loop inside the main window's action.
    s->m_infoStep->start();
}

void ReleaseSplash()
{
    TNAVOSplash_01* s = Instance().data();
    if (!s) return;
    // The pointer is cleared first, so a new window can be made before deleteLater has run.
    Instance() = nullptr;
    // The click hook goes at once: a second press must not reach a window being deleted.
    if (s->m_hooked) {
        qApp->removeEventFilter(s);
        s->m_hooked = false;
    }
    s->ShowTimer->stop();
    s->m_infoStep->stop();
    s->InfoPanel->SetActive(false);
    // Deletion is deferred because ReleaseSplash can be called from this window's own timer or
    // event filter.
    s->deleteLater();
}
