#pragma once
// Shared pieces of the player tests: the fixture stream made with Debian's ffmpeg, loopback UDP port
// checks, the count of player processes still running, and the emulated device of the TV tab.
#include "DeviceEmulator.h"
#include "EmulatorModules.h"
#include "EmulatorStreamer.h"
#include "Remux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace playerfx {

// The fixture: MPEG-2 720x576 on PID 0x200, MP2 on 0x201, service 0x0101, 6 s (made once per run);
// "" when ffmpeg is absent or fails.
inline QString FixtureTS()
{
    static QString path;
    if (!path.isEmpty()) return path;
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) return {};
    const QString out = QDir::tempPath() + QString("/qz_tv_fixture_%1.ts").arg(QCoreApplication::applicationPid());
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000", "-t", "6", "-c:v", "mpeg2video", "-b:v", "3M", "-g", "12",
                     "-c:a", "mp2", "-b:a", "192k", "-mpegts_service_id", "0x0101", "-mpegts_pmt_start_pid", "0x100",
                     "-mpegts_start_pid", "0x200", "-f", "mpegts", out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    path = out;
    return path;
}

// Whether a UDP port can be bound on a loopback address now.
inline bool UdpPortFree(int port, const char* address = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &a.sin_addr);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The first device port in [first, last) (even ones) that is free on the emulator's address, with the
// same port on 127.0.0.1 (the page's listener) and the port above (the player); 0 when none is.
inline int FreePortPair(int first, int last, const char* emulatorAddress)
{
    for (int p = first; p + 1 < last; p += 2)
        if (UdpPortFree(p, emulatorAddress) && UdpPortFree(p) && UdpPortFree(p + 1)) return p;
    return 0;
}

// The device of the TV tab: model 6481 with a DVB-S module in slot 1 whose channel reaches the test
// output; the emulator's TS output follows the device's commands through the streamer.
inline void EmulateDVBSDevice(DeviceEmulator& emu, EmulatorModules& modules, EmulatorStreamer& streamer)
{
    emu.Modify([](TEmulatedDevice& d) { d.Model = 6481; });
    modules.AttachTo(emu);
    modules.ClearModules();
    TEmulatedModule m;
    m.Type = "DVB-S";
    m.SoftwareWord = 10203;
    m.HardwareWord = 10000;
    m.Status = 0x30;
    modules.SetModule(1, 1, m);
    modules.SetMatrix({0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00});
    AttachStreamer(emu, streamer, [&modules] { return TQZRemux::DecodeTestOutput(modules.Matrix()); });
}

// Player processes (mplayer and its cache process) whose command line holds text.
inline int ProcessesWith(const QString& text)
{
    int n = 0;
    for (const QString& d : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        d.toInt(&ok);
        if (!ok) continue;
        QFile f("/proc/" + d + "/cmdline");
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray c = f.readAll();
        if (c.contains(text.toUtf8()) && c.contains("mplayer")) ++n;
    }
    return n;
}

} // namespace playerfx
