#pragma once
// The TV preview of one input module channel: the external player drawing into the display panel,
// the programme menu of the analysed services, play/pause/stop/mute/volume, size, aspect and
// deinterlace choices, the settings and log tool windows, and keep-awake while playing.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QSlider;
class QTimer;
class QToolButton;
class TMPlayer;
class TTVLogForm;
class TTVSetForm;

struct TAudioInfo {
    uint16_t PID = 0;
    std::string Name; // language text
    std::string Type; // audio type text, empty when none
};
using TAudioInfoArr = std::vector<TAudioInfo>;

struct TServiceInfo {
    uint16_t ServiceID = 0;
    uint8_t ServiceType = 0;
    std::string Name;
    int VideoPID = -1; // -1 (0xFFFF) when none
    TAudioInfoArr Audio;
};
using TServiceInfoArr = std::vector<TServiceInfo>;

// What an input page hands its TV preview: the services of each analysis and the stream URL.
class ITVServiceList {
public:
    virtual ~ITVServiceList() = default;
    virtual void SetServiceList(const TServiceInfoArr& services, bool clear) = 0;
    virtual void SetStreamURL(const QString& url) = 0;
};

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

class TTVForm : public QWidget, public ITVServiceList {
public:
    static constexpr int LevelSize = 25;

    explicit TTVForm(const std::string& settingsFile, QWidget* parent = nullptr);
    ~TTVForm() override;

    void SetServiceList(const TServiceInfoArr& services, bool clear) override;
    void SetStreamURL(const QString& url) override;

    void aPlayExecute();
    void aPauseExecute();
    void aStopExecute();
    void aMuteExecute();
    void aProgramsExecute(QAction* action);
    void ResizeToVideo(int height, int width);
    void FitDisplay();
    // Docking into a site (docked: the size actions are off, the window cannot close) or floating.
    void DockInto(QWidget* site);
    void Float();
    bool Floating() const { return m_floating; }

    TMPlayer& Player() { return *m_player; }
    TTVLogForm* LogForm() const { return m_log; }
    TTVSetForm* SetForm() const { return m_set; }
    QWidget* DisplayPanel() const { return m_display; }
    QWidget* VideoPanel() const { return m_video; }
    QMenu* ProgramsMenu() const { return m_programs; }
    const std::vector<QAction*>& ProgramActions() const { return m_programActions; }
    QAction *aPlay, *aPause, *aStop, *aMute, *aAnySize, *aHalfSize, *aOrigSize, *aSettings, *aLogWin;
    QActionGroup *SizeGroup, *AspectGroup, *DeinterlaceGroup, *ServiceGroup, *TrackGroup;
    TKeepAwake& KeepAwake() { return m_awake; }

    std::function<bool()> OnBeforePlay;
    std::function<void()> OnStop;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void EndDock();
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
};
