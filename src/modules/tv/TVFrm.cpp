/*
 * Builds the TV preview window and ties it to a TMPlayer: the constructor creates the menu bar,
 * the black video panel with the display child the player draws into, the button bar and the
 * volume slider, and routes the player's events to methods of the form. The Stream actions start,
 * pause and stop the player; a one-second timer and the screen saver inhibit (TKeepAwake over
 * D-Bus) follow the run, and PlayerStateChanged mirrors the player state in check marks and button
 * pictures. Programme actions carry service id and PIDs in their object names, which
 * aProgramsExecute reads back. Sizing follows the video only while the window floats.
 */
#include "TVFrm.h"

#include "MPLayer.h"
#include "TVLogFrm.h"
#include "TVSetFrm.h"
#include "lcQtLang.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QDBusConnection KeepAwakeBus()
{
    // The bus named by TKeepAwake::BusName when one is set, else the session bus.
    return TKeepAwake::BusName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(TKeepAwake::BusName);
}

const char* const kSaverService = "org.freedesktop.ScreenSaver";
const char* const kSaverPath = "/org/freedesktop/ScreenSaver";

bool IsVideoType(int t)
{
    // Service types that get the film picture in the programme menu; SetServiceList gives two
    // further types the loudspeaker, and any other type no picture.
    return t == 0x01 || t == 0x04 || t == 0x05 || t == 0x06 || t == 0x0B || t == 0x11 || (t >= 0x16 && t <= 0x1B);
}

// The PID of an action name part: a number, 65535 read as -1, -1 when unreadable.
int NamePID(const QString& part)
{
    bool ok = false;
    const int v = part.toInt(&ok);
    // This undoes the uint16_t cast of AddServiceAction: a PID of -1 is written as 65535 and read
    // back here as -1.
    if (!ok || v == 65535) return -1;
    return v;
}

QPixmap Canvas()
{
    // The 16x16 transparent base of every picture in this file.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// The small pictures of the programme menu: a film strip (TV services) and a loudspeaker (radio).
QPixmap FilmPicture()
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setBrush(QColor(150, 200, 255));
    p.drawRect(QRectF(4.5, 4.5, 7, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Sprocket holes at y 4, 7 and 10 on both edges of the strip.
    for (int y = 4; y <= 11; y += 3) {
        p.drawRect(QRectF(2.2, y, 1.6, 1.5));
        p.drawRect(QRectF(12.2, y, 1.6, 1.5));
    }
    return pm;
}

QPixmap SpeakerPicture(bool crossed)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(90, 90, 90));
    QPolygonF body{{2, 6}, {5, 6}, {9, 2.5}, {9, 13.5}, {5, 10}, {2, 10}};
    p.drawPolygon(body);
    p.setBrush(Qt::NoBrush);
    if (crossed) {
        p.setPen(QPen(QColor(210, 0, 0), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
        p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
    } else {
        p.setPen(QPen(QColor(30, 30, 30), 1.2));
        // Two sound-wave arcs from -60 to +60 degrees; Qt takes the angles in sixteenths of a
        // degree.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(6, 3, 9, 10), -60 * 16, 120 * 16);
    }
    return pm;
}

} // namespace

QPixmap TVButtonPicture(const QString& name)
{
    // "ON" pictures show the state as active (green play, amber pause), "OFF" ones as idle (grey).
    const bool on = name.endsWith("ON");
    QPixmap pm = Canvas();
    // The mute pictures have their own drawing and skip the painter below.
    if (name == "MUTEON") return SpeakerPicture(true);
    if (name == "MUTEOFF") return SpeakerPicture(false);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == "PLAYON" || name == "PLAYOFF") {
        const QColor c = on ? QColor(0, 170, 0) : QColor(110, 110, 110);
        p.setPen(QPen(c.darker(170), 1));
        p.setBrush(c);
        p.drawPolygon(QPolygonF{{4, 2.5}, {13.5, 8}, {4, 13.5}});
    } else if (name == "PAUSEON" || name == "PAUSEOFF") {
        const QColor c = on ? QColor(230, 150, 0) : QColor(110, 110, 110);
        p.setPen(QPen(c.darker(170), 1));
        p.setBrush(c);
        p.drawRect(QRectF(3.5, 2.5, 3.5, 11));
        p.drawRect(QRectF(9, 2.5, 3.5, 11));
    } else {
        // An unknown name gives a null pixmap.
        return {};
    }
    return pm;
}

void TKeepAwake::Take(const QString& reason)
{
    // A cookie of 0 means no inhibit is held, so a second Take while one is held does nothing.
    if (m_cookie) return;
    QDBusConnection bus = KeepAwakeBus();
    if (!bus.isConnected()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, "Inhibit");
    m << QStringLiteral("derozer") << reason;
    // Blocks for up to two seconds; on an error or an empty reply the cookie stays 0 and the next
    // Take tries again.
    const QDBusMessage r = bus.call(m, QDBus::Block, 2000);
    if (r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty()) m_cookie = r.arguments().first().toUInt();
}

void TKeepAwake::Release()
{
    if (!m_cookie) return;
    const uint32_t cookie = m_cookie;
    // The cookie is forgotten before the call, so a disconnected bus or a failing call does not
    // leave it set.
    m_cookie = 0;
    QDBusConnection bus = KeepAwakeBus();
    if (!bus.isConnected()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, "UnInhibit");
    m << cookie;
    bus.call(m, QDBus::Block, 2000);
}

TTVForm::TTVForm(const std::string& settingsFile, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("TVForm");
    setWindowTitle("TV");
    m_menu = new QMenuBar(this);
    m_video = new QWidget(this);
    m_video->setObjectName("pnlVideo");
    m_video->setAutoFillBackground(true);
    QPalette pal = m_video->palette();
    pal.setColor(QPalette::Window, Qt::black);
    m_video->setPalette(pal);
    m_display = new QWidget(m_video);
    m_display->setObjectName("pnlDisplay");
    // The player draws into the panel's own X window, made when the player first asks for its id
    // (not before: a native panel would keep native windows around every place the window docks).
    m_display->setAttribute(Qt::WA_OpaquePaintEvent);
    // Stays hidden until PlaybackStarted shows it for a run with video or ResizeToVideo shows it
    // for a fixed size.
    m_display->hide();
    m_player = std::make_unique<TMPlayer>(m_display);
    m_player->LoadSettings(settingsFile);
    m_player->Identify = false;
    m_player->OnLog = [this](const QString& t) { if (m_log) m_log->AddLine(t); };
    m_player->OnVideoSize = [this](int h, int w) { ResizeToVideo(h, w); };
    m_player->OnPlaybackStarted = [this] { PlaybackStarted(); };
    m_player->OnStateChange = [this](TPlayerState) { PlayerStateChanged(); };
    m_player->OnPercentPos = [](int) {};

    // Both windows share the player and are shown and hidden through the Extras menu.
    m_log = new TTVLogForm(m_player.get(), this);
    m_set = new TTVSetForm(m_player.get(), settingsFile, this);

    auto act = [this](const QString& text, const char* name) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        return a;
    };
    aPlay = act("&Play", "aPlay");
    aPause = act("P&ause", "aPause");
    aStop = act("&Stop", "aStop");
    aMute = act("Ton aus", "aMute");
    aPlay->setCheckable(true);
    aPause->setCheckable(true);
    aMute->setCheckable(true);
    aMute->setEnabled(false);
    connect(aPlay, &QAction::triggered, this, [this] { aPlayExecute(); });
    connect(aPause, &QAction::triggered, this, [this] { aPauseExecute(); });
    connect(aStop, &QAction::triggered, this, [this] { aStopExecute(); });
    connect(aMute, &QAction::triggered, this, [this] { aMuteExecute(); });
    // The menus are named for the language, as every text of the window.
    QMenu* stream = m_menu->addMenu("&Stream");
    stream->setObjectName("mnuStream");
    stream->addActions({aPlay, aPause, aStop});
    m_programs = m_menu->addMenu("&Programme");
    m_programs->setObjectName("mnuPrograms");

    QMenu* view = m_menu->addMenu("&Ansicht");
    view->setObjectName("mnuView");
    SizeGroup = new QActionGroup(this);
    aAnySize = act("&Beliebige Größe", "aAnySize");
    aHalfSize = act("&Halbe Größe", "aHalfSize");
    aOrigSize = act("&Original Größe", "aOrigSize");
    for (QAction* a : {aAnySize, aHalfSize, aOrigSize}) {
        a->setCheckable(true);
        a->setEnabled(true);
        SizeGroup->addAction(a);
        view->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] {
            // Marks the resize as the form's own, so resizeEvent does not switch the choice back
            // to any size.
            m_ownResize = true;
            a->setChecked(true);
            ResizeToVideo(m_player->VideoHeight, m_player->VideoWidth);
        });
    }
    aAnySize->setChecked(true);
    view->addSeparator();
    // A view choice (tag = its index) goes to the player's setting and restarts a running player.
    auto choiceMenu = [this, view](const char* name, const QString& title, const QStringList& items,
                                   int TMPlayer::*field) {
        QMenu* menu = view->addMenu(title);
        menu->setObjectName(QString("mnu") + name);
        auto* group = new QActionGroup(this);
        for (int i = 0; i < items.size(); ++i) {
            QAction* a = menu->addAction(items[i]);
            a->setObjectName(QString("a%1%2").arg(name).arg(i));
            a->setCheckable(true);
            a->setData(i);
            a->setChecked(i == 0);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, a, i, field] {
                (*m_player).*field = i;
                a->setChecked(true);
                m_log->Clear();
                m_player->Restart();
            });
        }
        return group;
    };
    AspectGroup = choiceMenu("Aspect", "&Seitenverhältnis", {"&Auto", "&4:3", "&16:9", "&2.35:1"}, &TMPlayer::Aspect);
    DeinterlaceGroup =
        choiceMenu("Deinterlace", "&Deinterlace", {"&Aus", "&Einfach", "A&daptiv"}, &TMPlayer::Deinterlace);
    QMenu* extras = m_menu->addMenu("&Extras");
    extras->setObjectName("mnuExtras");
    aSettings = act("&Einstellungen", "aSettings");
    aLogWin = act("&Debug", "aLogWin");
    for (auto [a, w] : {std::pair<QAction*, QWidget*>(aSettings, m_set), {aLogWin, m_log}}) {
        a->setCheckable(true);
        extras->addAction(a);
        QWidget* win = w;
        QAction* action = a;
        connect(a, &QAction::triggered, this, [win, action] {
            // The check mark follows the window's actual visibility after the toggle.
            win->setVisible(!win->isVisible());
            action->setChecked(win->isVisible());
        });
    }
    // Keeps the check marks in step when a window is closed by its own frame.
    m_log->OnClose = [this](QWidget*) { aLogWin->setChecked(false); };
    m_set->OnClose = [this](QWidget*) { aSettings->setChecked(false); };
    ServiceGroup = new QActionGroup(this);
    TrackGroup = new QActionGroup(this);

    auto button = [this](QAction* a, const char* name, const QIcon& icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(icon);
        b->setAutoRaise(true);
        b->setToolTip(QString(a->text()).remove('&'));
        // A click triggers the action, so buttons and menu items take the same path.
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
        return b;
    };
    // The buttons show the state by their pictures; their enabled state is their own (mute: only while
    // playing), not the action's.
    m_btnPlay = button(aPlay, "sbPlay", TVButtonPicture("PLAYOFF"));
    m_btnPause = button(aPause, "sbPause", TVButtonPicture("PAUSEOFF"));
    // The stop picture is drawn here because TVButtonPicture has no stop picture.
    QPixmap stop = Canvas();
    {
        QPainter p(&stop);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(110, 110, 110));
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
    }
    m_btnStop = button(aStop, "sbStop", stop);
    m_btnMute = button(aMute, "sbMute", TVButtonPicture("MUTEOFF"));
    m_btnMute->setEnabled(false);
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName("tbVolume");
    m_volume->setRange(0, 100);
    m_volume->setValue(m_player->Volume);
    // Slider moves go straight to the player's volume.
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) { m_player->SetVolume(v); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget* w : {static_cast<QWidget*>(m_btnPlay), static_cast<QWidget*>(m_btnPause),
                       static_cast<QWidget*>(m_btnStop), static_cast<QWidget*>(m_btnMute)})
        bar->addWidget(w);
    bar->addWidget(m_volume, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->setMenuBar(m_menu);
    lay->addWidget(m_video, 1);
    lay->addLayout(bar);

    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(1000);
    connect(m_updateTimer, &QTimer::timeout, this, [this] { UpdateTimerTick(); });
    resize(646, 574);

    // Linked last, after every widget and action of the window exists.
    m_lang = std::make_unique<TQtLang>(this, "TTVForm");
    m_lang->Link();
}

TTVForm::~TTVForm()
{
    // The player's events reach into this window: detached before the teardown.
    m_updateTimer->stop();
    // Events are cleared first so Stop cannot call back into a form that is being destroyed; the
    // player goes before the child widgets, including the panel it draws into.
    m_player->ClearEvents();
    m_player->Stop();
    m_awake.Release();
    m_player.reset();
}

void TTVForm::SetStreamURL(const std::string& url)
{
    m_url = QString::fromStdString(url);
    m_player->SetURL(m_url);
}

void TTVForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
    // A dock holding the form shows the same title.
    if (QDockWidget* d = Dock()) d->setWindowTitle(windowTitle());
}

QAction* TTVForm::AddServiceAction(QMenu* level, const TServiceInfo& s, int audioPID)
{
    auto* a = new QAction(QString::fromStdString(s.Name), this);
    // The name is "a<service>_<video>_<audio>" with PIDs cast to uint16_t: service 5 without video
    // PID (-1) and audio 101 gives "a5_65535_101".
    a->setObjectName(QString("a%1_%2_%3").arg(s.ServiceID).arg(static_cast<uint16_t>(s.VideoPID)).arg(static_cast<uint16_t>(audioPID)));
    a->setCheckable(true);
    ServiceGroup->addAction(a);
    level->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { aProgramsExecute(a); });
    return a;
}

void TTVForm::SetServiceList(const TServiceInfoArr& services, bool clear)
{
    if (clear) {
        // The actions are owned by the form, not the menus, so clearing the menus alone would not
        // delete them.
        for (QAction* a : m_programActions) delete a;
        m_programActions.clear();
        m_programs->clear();
        m_programMenus.clear();
        // Stream ids are reset along with the list.
        m_player->SetStreamIDs(-1, -1);
    }
    QMenu* level = m_programs;
    int counter = 0;
    for (const TServiceInfo& s : services) {
        // After LevelSize entries a "Weitere..." submenu is nested into the current level, and the
        // service that overflowed is its first entry (counter 1).
        if (++counter > LevelSize) {
            level = level->addMenu("Weitere...");
            m_programMenus.push_back(level);
            counter = 1;
        }
        // A single track's PID goes into the service's name; with several tracks the name carries
        // -1 (65535) and a submenu lists the tracks.
        const int audioPID = s.Audio.size() == 1 ? s.Audio[0].PID : -1;
        QAction* a = AddServiceAction(level, s, audioPID);
        if (IsVideoType(s.ServiceType)) a->setIcon(FilmPicture());
        else if (s.ServiceType == 0x02 || s.ServiceType == 0x0A) a->setIcon(SpeakerPicture(false));
        m_programActions.push_back(a);
        if (s.Audio.size() > 1) {
            QMenu* sub = new QMenu(a->text(), level);
            a->setMenu(sub);
            for (const TAudioInfo& t : s.Audio) {
                QString caption = QString::fromStdString(t.Name);
                if (!t.Type.empty()) caption += " (" + QString::fromStdString(t.Type) + ")";
                auto* ta = new QAction(caption, this);
                // Track actions share the service and video parts of the name and differ by audio
                // PID; TrackGroup keeps their checks apart from ServiceGroup's.
                ta->setObjectName(QString("a%1_%2_%3").arg(s.ServiceID).arg(static_cast<uint16_t>(s.VideoPID)).arg(t.PID));
                ta->setCheckable(true);
                TrackGroup->addAction(ta);
                sub->addAction(ta);
                connect(ta, &QAction::triggered, this, [this, ta] { aProgramsExecute(ta); });
                m_programActions.push_back(ta);
            }
        }
    }
}

void TTVForm::aProgramsExecute(QAction* action)
{
    const QString name = action->objectName();
    const QStringList parts = name.split('_');
    // Names without three parts or without the leading 'a' are ignored.
    if (!name.startsWith('a') || parts.size() != 3) return;
    const int video = NamePID(parts[1]);
    const int audio = NamePID(parts[2]);
    // A track choice also checks the action of its service (audio part 65535), found by name; for
    // a service action with that audio part this finds the action itself.
    if (QAction* own = ProgramAction(parts[0] + '_' + parts[1] + "_65535")) own->setChecked(true);
    m_player->SetStreamIDs(video, audio);
}

QAction* TTVForm::ProgramAction(const QString& name) const
{
    for (QAction* a : m_programActions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TTVForm::aPlayExecute()
{
    // Play is ignored while a start, stop or restart is running.
    if (m_player->Busy()) return;
    m_updateTimer->start();
    m_awake.Take("TV-Vorschau");
    // Already playing: the timer and the inhibit are still taken, but nothing is restarted.
    if (m_player->State == psPlaying) return;
    m_log->Clear();
    // OnBeforePlay can veto the start; the state display is refreshed either way.
    if (!OnBeforePlay || OnBeforePlay()) m_player->Play();
    PlayerStateChanged();
}

void TTVForm::aPauseExecute()
{
    // In any other state a pause click does nothing.
    if (m_player->State == psPlaying) m_player->Pause();
    else if (m_player->State == psPaused) m_player->Play();
}

void TTVForm::aStopExecute()
{
    if (m_player->Busy()) return;
    if (m_player->State == psPlaying || m_player->State == psPaused) {
        m_player->Stop();
        // OnStop is called only when a stop was actually issued.
        if (OnStop) OnStop();
    }
    m_updateTimer->stop();
    m_awake.Release();
    PlayerStateChanged();
}

void TTVForm::aMuteExecute()
{
    m_player->SetMute(!m_player->Muted);
    aMute->setChecked(m_player->Muted);
    // Check mark and picture follow the player's Muted after SetMute, not the requested value.
    m_btnMute->setIcon(TVButtonPicture(m_player->Muted ? "MUTEON" : "MUTEOFF"));
}

void TTVForm::UpdateTimerTick()
{
    // Catches a player that ended without a matching state change: timer and inhibit end with the
    // process.
    if (!m_player->IsRunning()) {
        m_updateTimer->stop();
        m_awake.Release();
    }
}

void TTVForm::ResizeToVideo(int height, int width)
{
    // Only with a fixed size chosen, a known size and a floating window. Half size of 720x576
    // gives a 360x288 panel, and the window grows by its overhead (menu and button bar) around
    // that.
    if (!aAnySize->isChecked() && height && width && Floating()) {
        if (aHalfSize->isChecked()) {
            height /= 2;
            width /= 2;
        }
        m_display->show();
        // The window around the video panel: this form, or the floating dock widget that holds it.
        QWidget* win = window();
        const QSize overhead = win->size() - m_video->size();
        m_ownResize = true;
        win->resize(width + overhead.width(), height + overhead.height());
        FitDisplay();
    } else {
        FitDisplay();
        // Otherwise the choice falls back to any size.
        aAnySize->setChecked(true);
    }
}

void TTVForm::FitDisplay()
{
    // Nothing to fit while the display panel is hidden.
    if (!m_display->isVisible() && !m_display->isVisibleTo(m_video)) return;
    const int pw = m_video->width();
    const int ph = m_video->height();
    const int vw = m_player->VideoWidth;
    const int vh = m_player->VideoHeight;
    if (vw && vh) {
        // Fits the video into the panel with its aspect kept: panel 640x480, video 720x576 gives
        // 600x480 at x 20; panel 400x480 gives 600 > 400, so 400x320 at y 80.
        int w = ph * vw / vh;
        int h = ph;
        if (w > pw) {
            w = pw;
            h = pw * vh / vw;
        }
        m_display->setGeometry((pw - w) / 2, (ph - h) / 2, w, h);
    } else {
        m_display->setGeometry(0, 0, pw, ph);
    }
}

void TTVForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FitDisplay();
    // An own resize clears the flag; a resize by the user while the player runs moves the choice
    // back to any size.
    if (m_ownResize) m_ownResize = false;
    else if (!aAnySize->isChecked() && m_player->IsRunning()) aAnySize->setChecked(true);
}

QDockWidget* TTVForm::Dock() const
{
    return qobject_cast<QDockWidget*>(parentWidget());
}

bool TTVForm::Floating() const
{
    if (QDockWidget* d = Dock()) return d->isFloating();
    // Without a dock, the form floats when it is a top-level window.
    return isWindow();
}

bool TTVForm::event(QEvent* e)
{
    const bool r = QWidget::event(e);
    // After a reparent the new dock, if any, is watched.
    if (e->type() == QEvent::ParentChange) WatchDock();
    return r;
}

void TTVForm::WatchDock()
{
    QDockWidget* d = Dock();
    if (d == m_watchedDock) return;
    // Connections to the previous dock are dropped so its floating changes no longer reach this
    // form.
    if (m_watchedDock) disconnect(m_watchedDock, nullptr, this, nullptr);
    m_watchedDock = d;
    if (d) {
        d->setWindowTitle(windowTitle());
        connect(d, &QDockWidget::topLevelChanged, this, [this] { EndDock(); });
    }
    EndDock();
}

void TTVForm::EndDock()
{
    const bool floating = Floating();
    // Acts only when floating changed since the last call.
    if (floating == m_floating) return;
    m_floating = floating;
    // Size choices are offered only while floating, since ResizeToVideo only resizes a floating
    // window.
    for (QAction* a : {aAnySize, aHalfSize, aOrigSize}) a->setEnabled(floating);
    if (!floating) aAnySize->setChecked(true);
    // The display panel's window changed: a running player draws into the new one.
    if (m_player->IsRunning() && !m_player->Busy()) m_player->Restart();
}

void TTVForm::closeEvent(QCloseEvent* e)
{
    // A docked form cannot be closed.
    if (!Floating()) {
        e->ignore();
        return;
    }
    if (m_player->Busy()) {
        // Closed from inside a stop or start: the close follows once that has returned.
        e->ignore();
        // Posted with a zero delay so it runs after the busy call has returned; it closes the dock
        // when there is one.
        QTimer::singleShot(0, this, [this] {
            if (QDockWidget* d = Dock()) d->close();
            else close();
        });
        return;
    }
    m_player->Stop();
    m_awake.Release();
    e->accept();
}

void TTVForm::PlaybackStarted()
{
    // The display is shown only for a run with video, and mute is enabled only with audio.
    m_display->setVisible(m_player->HasVideo);
    if (m_player->HasVideo) FitDisplay();
    aMute->setEnabled(m_player->HasAudio);
}

void TTVForm::PlayerStateChanged()
{
    const TPlayerState s = m_player->State;
    aPlay->setChecked(s == psPlaying);
    aPause->setChecked(s == psPaused);
    m_btnPlay->setIcon(TVButtonPicture(s == psPlaying ? "PLAYON" : "PLAYOFF"));
    m_btnPause->setIcon(TVButtonPicture(s == psPaused ? "PAUSEON" : "PAUSEOFF"));
    // The mute button needs both the playing state and an enabled mute action.
    m_btnMute->setEnabled(s == psPlaying && aMute->isEnabled());
    if (s == psStopped || s == psError) {
        // While the process still runs in these states, the timer keeps going and UpdateTimerTick
        // releases the inhibit once it ends.
        if (!m_player->IsRunning()) {
            m_updateTimer->stop();
            m_awake.Release();
        }
    }
}
