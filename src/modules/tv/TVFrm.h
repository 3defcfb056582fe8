#pragma once
// The TV preview of one input module channel: the external player drawing into the display panel,
// the programme menu of the analysed services, play/pause/stop/mute/volume, size, aspect and
// deinterlace choices, the settings and log tool windows, and keep-awake while playing.

#include "TVServiceList.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDockWidget;
class QActionGroup;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;
class QToolButton;
class TMPlayer;
class TQtLang;
class TTVLogForm;
class TTVSetForm;

// Keeps the display (or system) awake through org.freedesktop.ScreenSaver.Inhibit on the session
// bus; nothing without a session bus.
class TKeepAwake {
public:
    // Connection name of a bus to use instead of the session bus (tests).
    static inline QString BusName;
    ~TKeepAwake() { Release(); }
    void Take(const QString& reason);
    void Release();
    bool Held() const { return m_cookie != 0; }

private:
    uint32_t m_cookie = 0;
};

// The button pictures of the TV window, drawn by us: "PLAYON", "PLAYOFF", "PAUSEON", "PAUSEOFF",
// "MUTEON", "MUTEOFF" (a null pixmap for another name).
QPixmap TVButtonPicture(const QString& name);

// The TV window is a form of its own; its owner docks it into a panel through the dock helper
// (TDockUtil), which wraps it in a dock widget: docked, the window cannot close and has no size
// choices; floating, it can be sized to the video.
class TTVForm : public QWidget, public ITVServiceSink {
public:
    static constexpr int LevelSize = 25;

    // parent: the window that owns the form (it stays a window of its own until it is docked).
    explicit TTVForm(const std::string& settingsFile, QWidget* parent = nullptr);
    ~TTVForm() override;

    void SetServiceList(const TServiceInfoArr& services, bool clear) override;
    void SetStreamURL(const std::string& url) override;
    void SetCaption(const std::string& caption) override;
    const QString& StreamURL() const { return m_url; }

    void aPlayExecute();
    void aPauseExecute();
    void aStopExecute();
    void aMuteExecute();
    void aProgramsExecute(QAction* action);
    void ResizeToVideo(int height, int width);
    void FitDisplay();
    // Floating: a window of its own, or in a floating dock widget.
    bool Floating() const;
    // The dock widget around the window (none while it is a window of its own).
    QDockWidget* Dock() const;
    // The end of a docking move (the dock widget floated or docked).
    void EndDock();

    TMPlayer& Player() { return *m_player; }
    TTVLogForm* LogForm() const { return m_log; }
    TTVSetForm* SetForm() const { return m_set; }
    QWidget* DisplayPanel() const { return m_display; }
    QWidget* VideoPanel() const { return m_video; }
    QMenu* ProgramsMenu() const { return m_programs; }
    QToolButton* PlayButton() const { return m_btnPlay; }
    QToolButton* PauseButton() const { return m_btnPause; }
    QToolButton* MuteButton() const { return m_btnMute; }
    const std::vector<QAction*>& ProgramActions() const { return m_programActions; }
    // The programme or audio-track action of that name ("a<service>_<video PID>_<audio PID>"), or none.
    QAction* ProgramAction(const QString& name) const;
    QAction *aPlay, *aPause, *aStop, *aMute, *aAnySize, *aHalfSize, *aOrigSize, *aSettings, *aLogWin;
    QActionGroup *SizeGroup, *AspectGroup, *DeinterlaceGroup, *ServiceGroup, *TrackGroup;
    TKeepAwake& KeepAwake() { return m_awake; }

    std::function<bool()> OnBeforePlay;
    std::function<void()> OnStop;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void WatchDock();
    void PlaybackStarted();
    void PlayerStateChanged();
    void UpdateTimerTick();
    QAction* AddServiceAction(QMenu* level, const TServiceInfo& s, int audioPID);

    std::unique_ptr<TMPlayer> m_player;
    TTVLogForm* m_log = nullptr;
    TTVSetForm* m_set = nullptr;
    QMenuBar* m_menu;
    QMenu* m_programs;
    QWidget* m_video;
    QWidget* m_display;
    QToolButton *m_btnPlay, *m_btnPause, *m_btnStop, *m_btnMute;
    QSlider* m_volume;
    QTimer* m_updateTimer;
    std::vector<QAction*> m_programActions;
    std::vector<QMenu*> m_programMenus;
    QString m_url;
    bool m_floating = true;
    bool m_ownResize = false;
    TKeepAwake m_awake;
    QPointer<QDockWidget> m_watchedDock;
    std::unique_ptr<TQtLang> m_lang;
};
