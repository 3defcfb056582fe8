/*
 * Supplies what every carrier shares: the file names for settings and log, the retry count and
 * time-out stored in the "SETTINGS" section, and time-stamped packet logging. The constructor
 * reads the settings once the names are chosen, and the destructor writes them back.
 */
#include "Layer_Base.h"

#include "IniFile.h"
#include "NAVO_CoreLib.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const char* const kSettings = "SETTINGS";

bool FileExists(const std::string& name)
{
    struct stat st {};
    // Only a regular file counts, and an empty name is refused before stat is called.
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExecutablePath()
{
    char buf[PATH_MAX + 1];
    // readlink does not terminate the text, so the returned length bounds the string. If readlink
    // fails, the bare name makes ProgramDataFileName fall back to the current folder.
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "derozer";
    return std::string(buf, static_cast<size_t>(n));
}

bool MakeDirs(const std::string& dir)
{
    if (dir.empty()) return false;
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Creates each prefix that ends before a '/', then the whole path, so "/a/b" makes "/a"
        // and then "/a/b". Folders that already exist are not an error.
        pos = dir.find('/', pos + 1);
        part = dir.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

} // namespace

std::string ProgramDataFileName(const std::string& ext)
{
    const std::string exe = ExecutablePath();
    const size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // For example, "/opt/tool/derozer.bin" gives the base "derozer" and, with ".dat",
    // "/opt/tool/derozer.dat" when that folder is writable. The dot > 0 test keeps a name such as
    // ".rc" whole.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (::access(dir.c_str(), W_OK) == 0) return dir + "/" + base + ext;

    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = std::string(home) + "/.config";
    } else {
        config = "/tmp";
    }
    const std::string target = config + "/derozer";
    MakeDirs(target);
    return target + "/" + base + ext;
}

double NowAsDateTime()
{
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    struct tm local {};
    const time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &local);
    // tm_gmtoff turns UTC seconds into local wall-clock seconds. For example, local midnight on 2
    // January 1970 is 86400 s, which gives day 25570.0.
    const double localSecs = static_cast<double>(secs + local.tm_gmtoff) + tv.tv_usec / 1e6;
    return localSecs / 86400.0 + 25569.0; // 25569 = 1 January 1970
}

TBaseLayer::TBaseLayer(const std::string& settingsFile, const std::string& logFile)
    : SettingsFile(settingsFile.empty() ? ProgramDataFileName(".dat") : settingsFile),
      LogFile(logFile.empty() ? ProgramDataFileName(".log") : logFile)
{
    ReadSettings();
}

TBaseLayer::~TBaseLayer()
{
    WriteSettings();
    OnReceive = nullptr;
}

// A count of zero or below is replaced by 3.
void TBaseLayer::SetRetry(int n) { Retry = n > 0 ? n : 3; }

int TBaseLayer::GetTimeout() { return Timeout; }

void TBaseLayer::SetTimeout(int ms) { Timeout = ms; }

bool TBaseLayer::ReadSettings()
{
    // Checked before the file is opened, so the result tells whether the file was there
    // beforehand.
    const bool existed = FileExists(SettingsFile);
    TIniFile ini(SettingsFile);
    const int retry = ini.ReadInteger(kSettings, "Retry", 3);
    Retry = retry > 0 ? retry : 3; // as SetRetry takes it, without the virtual call
    Timeout = ini.ReadInteger(kSettings, "Timeout", 3000);
    return existed;
}

void TBaseLayer::WriteSettings()
{
    TIniFile ini(SettingsFile);
    ini.SetAutoFlush(false);
    ini.WriteInteger(kSettings, "Retry", Retry);
    ini.WriteInteger(kSettings, "Timeout", Timeout);
    // Packet logging is switched on for one run only.
    ini.WriteBool(kSettings, "LogPackets", false);
    ini.UpdateFile();
}

void TBaseLayer::LogPacket(const std::string& prefix, const std::string& data)
{
    if (!LogPackets) return;
    std::string line;
    WriteLogLine(LogFile, prefix, data, false, true, true, LogHex, NowAsDateTime(), true, line);
}
