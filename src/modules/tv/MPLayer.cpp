/*
 * Runs an external mplayer in slave mode for a video panel. BuildArguments turns the INI settings,
 * URL and stream IDs into a command line, and Play starts the process in its own process group.
 * SendCommand writes to its stdin, while its merged output goes to m_output, whose callbacks
 * update State, the audio/video flags and the size, then forward to the On handlers. Since
 * handlers may destroy the player, methods check *m_alive, which the destructor clears, after such
 * calls. Ended QProcess objects wait in m_ended and are erased from the event loop. TBusy on
 * m_busy marks Play, Stop and Shutdown as running.
 */
#include "MPLayer.h"

#include "IniFile.h"
#include "ProcessPriority.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>

#include <alsa/asoundlib.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TSoundDevices EnumerateSoundDevices()
{
    TSoundDevices devices;
    void** hints = nullptr;
    // A failed query or an empty hint array gives an empty device list.
    if (snd_device_name_hint(-1, "pcm", &hints) != 0 || !hints) return devices;
    for (void** h = hints; *h; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* desc = snd_device_name_get_hint(*h, "DESC");
        char* io = snd_device_name_get_hint(*h, "IOID");
        // Output devices only (no IOID means both directions).
        if (name && (!io || std::strcmp(io, "Output") == 0)) {
            // Descriptions have their whitespace collapsed; a device without a description is
            // listed by its name.
            QString d = desc ? QString::fromLocal8Bit(desc).simplified() : QString::fromLocal8Bit(name);
            devices.Descriptions << d;
            devices.Names << QString::fromLocal8Bit(name);
        }
        // Each hint string is freed whether or not it was listed.
        free(name);
        free(desc);
        free(io);
    }
    snd_device_name_free_hint(hints);
    return devices;
}

QString PlayerDeviceName(const QString& alsaName)
{
    // For example, "hw:0,1" becomes "hw=0.1", since the -ao option itself uses ':' and ',' as
    // separators.
    QString s = alsaName;
    s.replace(':', '=');
    s.replace(',', '.');
    return s;
}

TMPlayer::TMPlayer(QWidget* panel) : m_panel(panel)
{
    // Polls the position once a second; Play starts the timer only for files, not streams.
    m_positionTimer.setInterval(1000);
    QObject::connect(&m_positionTimer, &QTimer::timeout, [this] { PollTimer(); });
    TMPlayerOutput& o = m_output;
    // The parser's callbacks go through the setters, so the player's fields are updated before any
    // handler runs. Each lambda tests its handler at call time, so ClearEvents takes effect at
    // once.
    o.OnLog = [this](const std::string& t) { Log(QString::fromLocal8Bit(t.data(), static_cast<qsizetype>(t.size()))); };
    o.OnPlaybackStarted = [this] { if (OnPlaybackStarted) OnPlaybackStarted(); };
    o.OnState = [this](TPlayerState s) { SetState(s); };
    o.OnAVFlags = [this](bool a, bool v) { SetAVFlags(a, v); };
    o.OnVideoSize = [this](int h, int w) { SetVideoSize(h, w); };
    o.OnAudioID = [this](int id) { if (OnAudioID) OnAudioID(id); };
    o.OnVideoID = [this](int id) { if (OnVideoID) OnVideoID(id); };
    o.OnSubtitleID = [this](int id) { if (OnSubtitleID) OnSubtitleID(id); };
    o.OnProgramInfo = [this](int a, int v, int p) { if (OnProgramInfo) OnProgramInfo(a, v, p); };
    o.OnPercentPos = [this](int p) { if (OnPercentPos) OnPercentPos(p); };
    InitPaths();
}

TMPlayer::~TMPlayer()
{
    // Handlers are cleared first, so that Shutdown and EndProcess reach no owner code while the
    // object is being destroyed.
    ClearEvents();
    if (IsRunning()) Shutdown();
    if (m_process) EndProcess(true);
    *m_alive = false;
    m_ended.clear();
}

void TMPlayer::ClearEvents()
{
    OnLog = nullptr;
    OnPlaybackStarted = nullptr;
    OnStateChange = nullptr;
    OnAVFlags = nullptr;
    OnVideoSize = nullptr;
    OnAudioID = nullptr;
    OnVideoID = nullptr;
    OnSubtitleID = nullptr;
    OnProgramInfo = nullptr;
    OnPercentPos = nullptr;
}

void TMPlayer::InitPaths()
{
    FontOption = QFileInfo::exists(kDejaVuSans) ? QString(kDejaVuSans) : QString();
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("mplayer");
    // The copy next to the application wins, then one on PATH. If neither exists, the path next to
    // the application is kept so the start failure names it.
    if (QFileInfo(beside).isExecutable()) {
        PlayerPath = beside;
    } else {
        const QString onPath = QStandardPaths::findExecutable("mplayer");
        PlayerPath = onPath.isEmpty() ? beside : onPath;
    }
    SoundDevices = EnumerateSoundDevices();
}

void TMPlayer::LoadSettings(const std::string& fileName)
{
    TIniFile ini(fileName);
    AudioOut = ini.ReadInteger(Section, "AudioOut", 1);
    AudioDev = ini.ReadInteger(Section, "AudioDev", -1);
    PostProc = ini.ReadInteger(Section, "PostProc", 1);
    Aspect = ini.ReadInteger(Section, "Aspect", 0);
    Deinterlace = ini.ReadInteger(Section, "Deinterlace", 0);
    ReIndex = ini.ReadBool(Section, "ReIndex", false);
    PriorityBoost = ini.ReadBool(Section, "PriorityBoost", true);
    IdleMode = ini.ReadBool(Section, "IdleMode", false);
    CacheSize = ini.ReadInteger(Section, "CacheSize", DefaultCache);
    AutoSyncVal = ini.ReadInteger(Section, "AutoSyncVal", 30);
    AddParams = QString::fromStdString(ini.ReadString(Section, "AddParams", ""));
}

void TMPlayer::SaveSettings(const std::string& fileName) const
{
    TIniFile ini(fileName);
    ini.WriteInteger(Section, "AudioOut", AudioOut);
    ini.WriteInteger(Section, "AudioDev", AudioDev);
    ini.WriteInteger(Section, "PostProc", PostProc);
    ini.WriteInteger(Section, "Deinterlace", Deinterlace);
    ini.WriteInteger(Section, "Aspect", Aspect);
    ini.WriteBool(Section, "ReIndex", ReIndex);
    ini.WriteBool(Section, "PriorityBoost", PriorityBoost);
    ini.WriteBool(Section, "IdleMode", IdleMode);
    ini.WriteInteger(Section, "CacheSize", CacheSize);
    ini.WriteInteger(Section, "AutoSyncVal", AutoSyncVal);
    ini.WriteString(Section, "AddParams", AddParams.toStdString());
}

void TMPlayer::SetURL(const QString& text)
{
    URL = text;
    // A "://" marks a stream: the cache is forced on and position polling stays off.
    IsStream = text.contains("://");
}

qulonglong TMPlayer::DisplayWindowId() const
{
    // A window id is only given on the xcb platform; anywhere else 0 leaves out -wid.
    if (!m_panel || QGuiApplication::platformName() != "xcb") return 0;
    return static_cast<qulonglong>(m_panel->winId());
}

QStringList TMPlayer::BuildArguments() const
{
    QStringList a {"-slave", "-nofs", "-noquiet", "-nolirc"};
    if (IdleMode) a << "-idle";
    // A stream always needs the cache: without it the player's TS demuxer stalls on the socket.
    if (CacheSize > 0) a << "-cache" << QString::number(CacheSize);
    else if (IsStream) a << "-cache" << QString::number(DefaultCache);
    // A setting of 0 or below falls back to 30.
    a << "-autosync" << QString::number(AutoSyncVal > 0 ? AutoSyncVal : 30);
    if (Identify) a << "-identify";
    if (const qulonglong wid = DisplayWindowId()) a << "-wid" << QString::number(wid);
    a << "-colorkey" << "0x00101010" << "-nokeepaspect" << "-framedrop" << "-tskeepbroken" << "-vf" << "screenshot";
    if (!FontOption.isEmpty()) a << "-font" << FontOption;
    if (ReIndex) a << "-idx";
    // 0 means no sound, 1 the null output, 2 the default ALSA device and 3 the device chosen by
    // index. Other values add no audio option.
    switch (AudioOut) {
    case 0: a << "-nosound"; break;
    case 1: a << "-ao" << "null"; break;
    case 2: a << "-ao" << "alsa"; break;
    case 3:
        // A device index outside the list (an old or edited settings file) plays on the default device.
        if (AudioDev >= 0 && AudioDev < SoundDevices.Names.size())
            a << "-ao" << "alsa:device=" + PlayerDeviceName(SoundDevices.Names[AudioDev]);
        else
            a << "-ao" << "alsa";
        break;
    default: break;
    }
    if (VideoID >= 0) a << "-vid" << QString::number(VideoID);
    // No audio stream is chosen when sound is off.
    if (AudioID >= 0 && AudioOut != 0) a << "-aid" << QString::number(AudioID);
    if (SubtitleID >= 0) a << "-sid" << QString::number(SubtitleID);
    switch (Aspect) {
    case 1: a << "-aspect" << "4:3"; break;
    case 2: a << "-aspect" << "16:9"; break;
    case 3: a << "-aspect" << "2.35"; break;
    default: break;
    }
    if (PostProc == 1) a << "-autoq" << "10" << "-vf-add" << "pp";
    else if (PostProc == 2) a << "-vf-add" << "pp=hb/vb/dr";
    if (Deinterlace == 1) a << "-vf-add" << "lavcdeint";
    else if (Deinterlace == 2) a << "-vf-add" << "kerndeint=5";
    // splitCommand keeps quoted parts together; the extra parameters go before the URL so the URL
    // stays last.
    if (!AddParams.trimmed().isEmpty()) a << QProcess::splitCommand(AddParams);
    a << URL;
    return a;
}

void TMPlayer::Log(const QString& text)
{
    if (OnLog) OnLog(text);
}

void TMPlayer::SetState(TPlayerState state)
{
    State = state;
    if (OnStateChange) OnStateChange(state);
}

void TMPlayer::SetAVFlags(bool hasAudio, bool hasVideo)
{
    HasAudio = hasAudio;
    HasVideo = hasVideo;
    if (OnAVFlags) OnAVFlags(hasAudio, hasVideo);
}

void TMPlayer::SetVideoSize(int height, int width)
{
    VideoHeight = height;
    VideoWidth = width;
    if (OnVideoSize) OnVideoSize(height, width);
}

void TMPlayer::SendCommand(const QString& text)
{
    // Commands are dropped silently while no process is running.
    if (!m_process || m_process->state() != QProcess::Running) return;
    m_process->write((text + '\n').toLocal8Bit());
}

void TMPlayer::ReadOutput()
{
    if (!m_process) return;
    const QByteArray bytes = m_process->readAll();
    // Feeding the output can run handlers, so callers must check *m_alive afterwards.
    if (!bytes.isEmpty()) m_output.Feed(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TMPlayer::Finished(int exitCode, QProcess::ExitStatus status)
{
    // The copy keeps the flag readable even if a handler destroys this object during ReadOutput or
    // Finish.
    const std::shared_ptr<bool> alive = m_alive;
    ReadOutput();
    // A handler may already have ended the process, which clears m_process; then there is nothing
    // more to finish.
    if (!*alive || !m_process) return;
    m_output.Finish();
    if (!*alive || !m_process) return;
    // A crash counts as exit code -1, which ProcessEnded turns into psError.
    ProcessEnded(status == QProcess::CrashExit ? -1 : exitCode);
}

void TMPlayer::EndProcess(bool kill)
{
    QProcess* p = m_process;
    if (!p) return;
    // Cleared and disconnected first, so this process's finished signal cannot re-enter Finished.
    m_process = nullptr;
    p->disconnect();
    if (p->state() != QProcess::NotRunning) {
        if (kill) {
            // The player runs its cache in a second process of its group: the whole group goes, while
            // the leader is not yet reaped (so the group id cannot be another's).
            const qint64 pid = p->processId();
            if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
            p->kill();
        }
        // Without kill, this only waits up to 3 s for a quit already sent.
        p->waitForFinished(3000);
    }
    const QByteArray rest = p->readAll();
    // The process is parked rather than deleted, because this may be running inside one of its own
    // signals.
    m_ended.emplace_back(p);
    if (!rest.isEmpty()) m_output.Feed(rest.constData(), static_cast<size_t>(rest.size()));
    m_output.Finish();
    // Freed once control is back in the event loop (the process may have called us from its signal).
    const std::shared_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, [this, alive] {
        if (!*alive) return;
        // Only stopped processes are freed. One still running stays until a later EndProcess
        // queues this again, or until the destructor.
        std::erase_if(m_ended, [](const std::unique_ptr<QProcess>& q) { return q->state() == QProcess::NotRunning; });
    });
}

void TMPlayer::ProcessEnded(int exitCode)
{
    // The process is ended before the state changes, so a handler reacting to the new state finds
    // m_process empty.
    m_positionTimer.stop();
    if (m_process) EndProcess(false);
    m_priority.reset();
    // A failed open ends with exit code 0: the error stays.
    if (State == psStarting || State == psError || exitCode != 0) SetState(psError);
    else SetState(psStopped);
}

bool TMPlayer::Play()
{
    if (Busy()) return false;
    TBusy busy(m_busy);
    const std::shared_ptr<bool> alive = m_alive;
    // Resuming from pause sends a command only; it returns false because no new process starts.
    if (m_process && State == psPaused) {
        SendCommand("pause");
        SetState(psPlaying);
        return false;
    }
    // A process left in psError gets 500 ms to quit, then is forced down so a fresh one can start.
    if (m_process && State == psError) {
        SendCommand("quit");
        if (m_process) m_process->waitForFinished(500);
        if (!*alive) return false;
        if (m_process) {
            EndProcess(true);
            ProcessEnded(0);
        }
    }
    // Starts only with no process left and a URL set.
    if (m_process || URL.isEmpty()) return false;

    m_output.Reset(URL.toStdString());
    SetState(psStarting);
    const QStringList args = BuildArguments();
    // The command line is logged only when a log handler exists, split into pieces by
    // SplitLogLine.
    if (OnLog) {
        Log("Kommando-Zeile:");
        const QString line = PlayerPath + ' ' + args.join(' ');
        for (const std::string& piece : SplitLogLine(line.toStdString())) Log(QString::fromStdString(piece));
        Log(QString());
    }
    if (!*alive) return false;
    // Audio and video are assumed present until the parser reports otherwise, and the size is
    // unknown.
    HasAudio = true;
    HasVideo = true;
    VideoWidth = 0;
    VideoHeight = 0;
    OSDLevel = 1;

    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->setProgram(PlayerPath);
    p->setArguments(args);
    p->setWorkingDirectory(QFileInfo(PlayerPath).absolutePath());
    // Own process group, so a kill reaches the player's cache process too.
    p->setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process = p;
    QObject::connect(p, &QProcess::readyRead, [this] { ReadOutput(); });
    QObject::connect(p, &QProcess::finished, [this](int code, QProcess::ExitStatus st) { Finished(code, st); });
    m_priority = std::make_unique<TRaisedProcessPriority>();
    p->start();
    // After 5 s without a start, the error code is chosen from the file: missing gives ENOENT, not
    // executable gives EACCES, anything else EIO. ProcessEnded(0) in psStarting then sets psError.
    if (!p->waitForStarted(5000)) {
        m_process = nullptr;
        p->disconnect();
        m_ended.emplace_back(p);
        m_priority.reset();
        const QFileInfo fi(PlayerPath);
        const int code = !fi.exists() ? ENOENT : (!fi.isExecutable() ? EACCES : EIO);
        if (OnLog) {
            Log(QString("Fehler %1 beim Starten von MPlayer:").arg(code));
            Log(QString::fromLocal8Bit(std::strerror(code)));
            if (code == ENOENT) Log("MPlayer.exe nicht gefunden!");
        }
        if (*alive) ProcessEnded(0);
        return false;
    }
    // Volume and mute are only sent for the ALSA outputs, 2 and 3. For a chosen device the
    // player's level is taken as 100, so any other Volume is sent.
    if (AudioOut > 1) {
        if (AudioOut == 3) PlayerVolume = 100;
        if (Volume != PlayerVolume) SetVolume(Volume);
        if (Muted) SetMute(true);
    }
    if (!IsStream) m_positionTimer.start();
    // The initial true/true flags go straight to the handler, bypassing SetAVFlags.
    if (OnAVFlags) OnAVFlags(HasAudio, HasVideo);
    return true;
}

bool TMPlayer::Pause()
{
    if (!m_process) return false;
    // A second Pause while paused advances one frame. Either way the result is false.
    if (State == psPaused) {
        SendCommand("frame_step");
    } else {
        SendCommand("pause");
        SetState(psPaused);
    }
    return false;
}

void TMPlayer::Stop()
{
    if (Busy()) return;
    TBusy busy(m_busy);
    const std::shared_ptr<bool> alive = m_alive;
    m_positionTimer.stop();
    SetState(psStopping);
    if (!*alive) return;
    if (m_process) {
        SendCommand("quit");
        // The end of the process (and its last output) is handled inside the wait.
        m_process->waitForFinished(QuitWaitMs);
        if (!*alive) return;
        // If the wait did not reach psStopped within QuitWaitMs, the process is killed and the end
        // is handled here.
        if (State != psStopped && m_process) {
            EndProcess(true);
            ProcessEnded(0);
        }
    }
}

// Unlike Stop, this does not check Busy(), so the destructor can always end the process. It waits
// up to 500 ms plus 1000 ms before killing.
void TMPlayer::Shutdown()
{
    const std::shared_ptr<bool> alive = m_alive;
    TBusy busy(m_busy);
    m_positionTimer.stop();
    if (!m_process) return;
    SendCommand("quit");
    m_process->waitForFinished(500);
    if (!*alive) return;
    if (m_process) m_process->waitForFinished(1000);
    if (!*alive) return;
    if (m_process) {
        EndProcess(true);
        ProcessEnded(0);
    }
}

void TMPlayer::Kill()
{
    EndProcess(true);
}

bool TMPlayer::Restart()
{
    if (!m_process || Busy()) return false;
    // Position and OSD level are saved before Stop, because Play resets OSDLevel and restarts the
    // parser.
    const int percent = m_output.PercentPos;
    const int osd = OSDLevel;
    const std::shared_ptr<bool> alive = m_alive;
    Stop();
    if (!*alive) return false;
    const bool ok = Play();
    if (!*alive) return ok;
    // Seek type 1 is an absolute percentage. Streams are not seeked.
    if (!IsStream) SendCommand(QString("seek %1 1").arg(percent));
    if (m_process) SetOSDLevel(osd);
    return ok;
}

void TMPlayer::SetAudioID(int id)
{
    if (id == AudioID) return;
    AudioID = id;
    // The stream IDs are only passed on the command line, so changing one restarts the player.
    Restart();
}

void TMPlayer::SetVideoID(int id)
{
    if (id == VideoID) return;
    VideoID = id;
    Restart();
}

void TMPlayer::SetStreamIDs(int videoID, int audioID)
{
    if (videoID == VideoID && audioID == AudioID) return;
    VideoID = videoID;
    AudioID = audioID;
    Restart();
}

void TMPlayer::SetVolume(int value)
{
    Volume = value;
    PlayerVolume = value;
    // Type 1 sets an absolute volume.
    SendCommand(QString("volume %1 1").arg(value));
}

void TMPlayer::SetMute(bool mute)
{
    if (mute) SendCommand("mute");
    else SetVolume(Volume);
    Muted = mute;
    // A slave command ends mplayer's pause, so the state follows it.
    if (State == psPaused) SetState(psPlaying);
}

void TMPlayer::SetOSDLevel(int level)
{
    // Negative levels are shifted up by one before masking: -1 gives 0 and -2 gives 3, while 4
    // gives 0 and 5 gives 1.
    if (level < 0) ++level;
    OSDLevel = level & 3;
    SendCommand(QString("osd %1").arg(OSDLevel));
    if (State == psPaused) SetState(psPlaying);
}

void TMPlayer::PollTimer()
{
    // The answer comes back through the output parser, which reports it via OnPercentPos.
    if (!IsStream) SendCommand("get_percent_pos");
}
