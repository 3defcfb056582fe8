#pragma once
// Controller of the external media player of the TV preview: one player process per run, driven in
// slave mode (commands on its standard input, status lines on its merged output), drawing into a
// panel of the TV window. The output parser is TMPlayerOutput.

#include "MPlayerOutput.h"

#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TRaisedProcessPriority;

// ALSA output devices: descriptions shown to the operator and the device names given to the player.
struct TSoundDevices {
    QStringList Descriptions;
    QStringList Names;
};
TSoundDevices EnumerateSoundDevices();
// An ALSA device name as the player's "-ao alsa:device=" wants it (":" -> "=", "," -> ".").
QString PlayerDeviceName(const QString& alsaName);

class TMPlayer {
public:
    static constexpr int DefaultCache = 4096;
    static inline const char* Section = "MPlayer";

    explicit TMPlayer(QWidget* panel);
    ~TMPlayer();
    TMPlayer(const TMPlayer&) = delete;
    TMPlayer& operator=(const TMPlayer&) = delete;

    void LoadSettings(const std::string& fileName);
    void SaveSettings(const std::string& fileName) const;
    void SetURL(const QString& text);

    bool Play();
    bool Pause();
    void Stop();
    void Shutdown();
    void Kill();
    bool Restart();
    void SetAudioID(int id);
    void SetVideoID(int id);
    void SetStreamIDs(int videoID, int audioID);
    void SetVolume(int value);
    void SetMute(bool mute);
    void SetOSDLevel(int level);
    void SendCommand(const QString& text);
    bool IsRunning() const { return m_process != nullptr; }
    int GetPercentPos() const { return m_output.PercentPos; }
    // True while Play, Stop, Shutdown or Restart runs (their waits must not start another one).
    bool Busy() const { return m_busy > 0; }

    // The arguments of the next start (program not included).
    QStringList BuildArguments() const;
    // The window id given with -wid: the panel's on the xcb platform only, else 0 (no -wid).
    qulonglong DisplayWindowId() const;

    // Settings.
    int AudioOut = 1;
    int AudioDev = -1;
    int PostProc = 1;
    int Aspect = 0;
    int Deinterlace = 0;
    bool ReIndex = false;
    bool PriorityBoost = true;
    bool IdleMode = false;
    int CacheSize = DefaultCache;
    int AutoSyncVal = 30;
    QString AddParams;

    QString PlayerPath;
    QString FontOption; // the font file given with -font, empty for none
    TSoundDevices SoundDevices;
    TPlayerState State = psNone;
    bool HasAudio = false;
    bool HasVideo = false;
    int VideoWidth = 0;
    int VideoHeight = 0;
    int AudioID = -1;
    int VideoID = -1;
    int SubtitleID = -1;
    QString URL;
    bool IsStream = false;
    int Volume = 100;
    int PlayerVolume = -1;
    bool Muted = false;
    int OSDLevel = 1;
    bool Identify = true;
    // Waits of Stop and Shutdown (ms); tests keep them as they are.
    int QuitWaitMs = 250;

    std::function<void(const QString&)> OnLog;
    std::function<void()> OnPlaybackStarted;
    std::function<void(TPlayerState)> OnStateChange;
    std::function<void(bool, bool)> OnAVFlags;
    std::function<void(int, int)> OnVideoSize;
    std::function<void(int)> OnAudioID;
    std::function<void(int)> OnVideoID;
    std::function<void(int)> OnSubtitleID;
    std::function<void(int, int, int)> OnProgramInfo;
    std::function<void(int)> OnPercentPos;
    // Detaches every event (before the owner goes).
    void ClearEvents();

    void SetState(TPlayerState state);
    void SetAVFlags(bool hasAudio, bool hasVideo);
    void SetVideoSize(int height, int width);
    void ProcessEnded(int exitCode);
    TMPlayerOutput& Output() { return m_output; }
    QProcess* Process() const { return m_process; }

private:
    void InitPaths();
    void Log(const QString& text);
    void ReadOutput();
    void Finished(int exitCode, QProcess::ExitStatus status);
    // Ends the run's process: signals detached, killed when it still runs (with its process group),
    // reaped, the rest of its output parsed. The process object goes when control returns to the loop.
    void EndProcess(bool kill);
    void PollTimer();

    struct TBusy {
        explicit TBusy(int& n) : N(n) { ++N; }
        ~TBusy() { --N; }
        int& N;
    };

    QPointer<QWidget> m_panel;
    QProcess* m_process = nullptr;
    std::vector<std::unique_ptr<QProcess>> m_ended; // processes whose signal may still be on the stack
    TMPlayerOutput m_output;
    QTimer m_positionTimer;
    std::unique_ptr<TRaisedProcessPriority> m_priority;
    int m_busy = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
