/*
 * Splits the player's merged output into lines and turns each line into parser state and events.
 * Feed buffers the bytes, cuts lines at CR or LF (a CR LF pair counts as one end) and at
 * MaxPendingLine, and hands each line to ParseLine. ParseLine handles the position, cache fill and
 * percent answer lines and the repeat filter itself, then logs the line and runs the chain of
 * Parse* helpers, where the first that claims the line wins; ID_ key/value lines also fill
 * StreamInfo. Any event handler may reset or destroy the parser, so Feed and ParseLine re-check
 * the shared alive flag and the generation that Reset bumps.
 */
#include "MPlayerOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    // rfind starting at position 0 can only match at index 0, so this never searches the rest of
    // the string.
    return s.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Strips every byte up to and including the blank (control characters too) from both ends; the
// unsigned cast keeps bytes above 127 as text instead of negative values.
std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// A whole decimal number (optional sign, digits only), clamped to 32 bits; false when not a number.
bool ToInt(const std::string& text, int64_t& value)
{
    const std::string s = Trim(text);
    if (s.empty()) return false;
    // A lone sign leaves no digits and fails at the next check.
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        // Once the value reaches 10^10, further digits are read but ignored, so long digit runs
        // cannot overflow; "123456789012345" stops at 12345678901, and callers range-check or
        // clamp the result.
        if (v < 10'000'000'000LL) v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    value = v;
    return true;
}

int32_t Clamp32(double v)
{
    // NaN and infinities give 0; the bounds are tested in double before the cast because an
    // out-of-range cast would be undefined.
    if (!std::isfinite(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Value of an id line: an integer, else the integer part of a real number, else 0; clamped.
int32_t IDValueInt(const std::string& value)
{
    int64_t i = 0;
    if (ToInt(value, i)) return Clamp32(static_cast<double>(i));
    const std::string s = Trim(value);
    if (s.empty()) return 0;
    char* end = nullptr;
    // For example "25.9" fails ToInt and truncates to 25, "-3.7" gives -3, and "12abc" gives 0
    // because strtod stops before the end.
    const double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0') return 0;
    return Clamp32(std::trunc(d));
}

double IDValueReal(const std::string& value)
{
    const std::string s = Trim(value);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // An empty, partly numeric or non-finite value ("inf", "nan") gives 0.0.
    if (s.empty() || end == s.c_str() || *end != '\0' || !std::isfinite(d)) return 0.0;
    return d;
}

// The number in text[from, from + count) (up to a non-digit), within [lo, hi]; -1 otherwise.
int NumberAt(const std::string& s, size_t from, size_t count, int lo, int hi)
{
    // Example: "ID_AUDIO_ID=128" with from 12 and count 9 gives the part "128", so 128; a sign is
    // not accepted because only digits are counted.
    if (from > s.size()) return -1;
    std::string part = s.substr(from, count);
    size_t n = 0;
    while (n < part.size() && part[n] >= '0' && part[n] <= '9') ++n;
    int64_t v = 0;
    if (n == 0 || !ToInt(part.substr(0, n), v)) return -1;
    return (v >= lo && v <= hi) ? static_cast<int>(v) : -1;
}

// The number after marker, following anchor (when given), up to close.
int NumberBetween(const std::string& s, const std::string& anchor, const std::string& marker, char close,
                  int lo, int hi)
{
    size_t p = 0;
    if (!anchor.empty()) {
        p = s.find(anchor);
        if (p == std::string::npos) return -1;
        p += anchor.size();
    }
    p = s.find(marker, p);
    if (p == std::string::npos) return -1;
    p += marker.size();
    // With a close character the number runs up to it; with close 0 it runs over the digits right
    // after the marker. Example: "...VIDEO x(pid=101)..." with anchor "VIDEO " and marker "(pid="
    // gives 101.
    size_t e = close ? s.find(close, p) : p;
    if (!close) {
        while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    }
    // npos means the close character is missing; e == p means nothing lies between marker and
    // close.
    if (e == std::string::npos || e == p) return -1;
    int64_t v = 0;
    if (!ToInt(s.substr(p, e - p), v) || v < lo || v > hi) return -1;
    return static_cast<int>(v);
}

} // namespace

std::string FormatDuration(int64_t seconds)
{
    if (seconds < 0) seconds = 0;
    // Hours are neither padded nor wrapped; for example 3725 seconds gives "1:02:05".
    seconds = std::min<int64_t>(seconds, 999'999'999);
    const int64_t h = seconds / 3600;
    const int m = static_cast<int>(seconds / 60 % 60);
    const int sec = static_cast<int>(seconds % 60);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(h), m, sec);
    return buf;
}

std::vector<std::string> SplitLogLine(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string rest = text;
    // Only text of 72 characters or more that holds a blank is cut; the cut takes the last blank
    // at index 71 or lower, else the first blank anywhere, so a piece can exceed 72 characters.
    // The blank itself is dropped.
    while (rest.size() >= 72 && rest.find(' ') != std::string::npos) {
        size_t cut = rest.rfind(' ', 71);
        if (cut == std::string::npos) cut = rest.find(' ');
        pieces.push_back(rest.substr(0, cut));
        rest.erase(0, cut + 1);
    }
    pieces.push_back(rest);
    return pieces;
}

void TMPlayerOutput::Reset(const std::string& url)
{
    // The bumped generation tells a Feed or ParseLine still on the stack (a handler called Reset)
    // to stop handling the old run's text.
    ++m_generation;
    m_pending.clear();
    m_lastLine.clear();
    m_repeat = 0;
    m_lastWasCR = false;
    m_audioIDs.clear();
    m_videoIDs.clear();
    m_subtitleIDs.clear();
    // Both flags start true; only the "no sound" and "no video" lines clear them.
    HasAudio = true;
    HasVideo = true;
    LengthText = "0:00:00";
    Position = -1;
    PercentPos = 0;
    StreamInfo = TStreamInfo();
    StreamInfo.FileName = url;
}

void TMPlayerOutput::Feed(const char* data, size_t length)
{
    // Bytes from the first NUL of this read onward are dropped.
    const size_t n = std::find(data, data + length, '\0') - data;
    m_pending.append(data, n);
    // The flag is held by a copy of the shared pointer so it can still be read after a handler
    // deleted the parser.
    const std::shared_ptr<bool> alive = m_alive;
    const uint64_t generation = m_generation;
    size_t start = 0;
    size_t i = 0;
    auto stillHere = [&] { return *alive && m_generation == generation; };
    while (i < m_pending.size()) {
        const char c = m_pending[i];
        // m_lastWasCR survives between reads, so a CR at the end of one read and its LF at the
        // start of the next still count as one line end.
        if (c == '\n' && m_lastWasCR && i == start) {
            // The LF of a CR LF pair that ended the previous line.
            m_lastWasCR = false;
            start = ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            m_lastWasCR = (c == '\r');
            const std::string line = m_pending.substr(start, i - start);
            start = ++i;
            ParseLine(line);
            if (!stillHere()) return;
            continue;
        }
        m_lastWasCR = false;
        // The character at i is not dropped: start becomes i, so it begins the next line.
        if (i - start >= MaxPendingLine) {
            // A line that never ends is cut here and handled as it stands.
            const std::string line = m_pending.substr(start, i - start);
            start = i;
            ParseLine(line);
            if (!stillHere()) return;
            continue;
        }
        ++i;
    }
    // Consumed lines are removed; an incomplete tail stays for the next read.
    m_pending.erase(0, start);
}

void TMPlayerOutput::Finish()
{
    if (m_pending.empty()) return;
    // Copied and cleared before parsing, so a handler that feeds or resets sees an empty buffer.
    const std::string line = m_pending;
    m_pending.clear();
    ParseLine(line);
}

void TMPlayerOutput::ParseLine(const std::string& raw)
{
    // 1. Position line.
    if (raw.size() > 7) {
        // Position lines are neither logged nor counted as repeats. Up to four characters after
        // "A:" or "V:" are read, digits accumulated and others skipped; "A:  12.3 V:..." gives 12,
        // and a '-' gives -1.
        const size_t first = raw[0] == '\n' ? 1 : 0;
        if ((raw[first] == 'A' || raw[first] == 'V') && raw[first + 1] == ':') {
            int v = 0;
            for (size_t k = first + 2; k < first + 6 && k < raw.size(); ++k) {
                if (raw[k] == '-') {
                    v = -1;
                    break;
                }
                if (raw[k] >= '0' && raw[k] <= '9') v = v * 10 + (raw[k] - '0');
            }
            Position = v;
            return;
        }
    }
    const std::string s = Trim(raw);
    // 2. Cache fill.
    if (s.size() > 17 && s[10] == ':' && s.size() > 17 && s[17] == '%' && StartsWith(s, "Cache fill")) {
        // Logged only when the six characters after the colon are not blank.
        if (!Trim(s.substr(11, 6)).empty()) Log(s);
        return;
    }
    // 3. Percent position answer.
    if (StartsWith(s, "ANS_PERCENT_POSITION=")) {
        int64_t v = -1;
        // At most four characters are read; an unreadable or out-of-range answer keeps the old
        // PercentPos, yet the event still fires with it.
        if (ToInt(s.substr(21, 4), v) && v >= 0 && v <= 100) PercentPos = static_cast<int>(v);
        if (OnPercentPos) OnPercentPos(PercentPos);
        return;
    }
    // 4. Repeats are counted, not passed on.
    if (!s.empty() && s == m_lastLine) {
        ++m_repeat;
        return;
    }
    m_lastLine = s;
    m_repeat = 0;
    const std::shared_ptr<bool> alive = m_alive;
    const uint64_t generation = m_generation;
    // The log handler may reset or free the parser, hence the check right after it.
    Log(s);
    if (!*alive || m_generation != generation) return;

    // Each helper does its work itself and returns true to end the chain, so order decides which
    // one sees a line; a valid VO line is never checked for "no sound" or ids.
    if (!ParseVideoOutput(s)) {
        if (s == "Audio: no sound") {
            HasAudio = false;
            if (OnAVFlags) OnAVFlags(HasAudio, HasVideo);
        } else if (s == "Video: no video") {
            HasVideo = false;
            if (OnAVFlags) OnAVFlags(HasAudio, HasVideo);
        } else if (ParseStartingPlayback(s)) {
        } else if (s.find("Failed to open") != std::string::npos) {
            if (OnState) OnState(psError);
        } else if (ParseID(s, "ID_AUDIO_ID=", 8190, m_audioIDs, OnAudioID)) {
        } else if (ParseID(s, "ID_VIDEO_ID=", 8190, m_videoIDs, OnVideoID)) {
        } else if (ParseID(s, "ID_SUBTITLE_ID=", 255, m_subtitleIDs, OnSubtitleID)) {
        } else if (ParseProgramInfo(s)) {
        } else if (ParseSubtitleLang(s)) {
        } else if (ParseLength(s)) {
        } else if (ParseFileFormat(s)) {
        } else if (ParseDecoder(s)) {
        } else {
            ParseCodec(s);
        }
    }
    // Any "ID_" line, including ones ParseID already claimed, also goes to ParseIDValue;
    // "ID_VIDEO_WIDTH=720" gives the key "VIDEO_WIDTH" and the value "720".
    if (!*alive || m_generation != generation) return;
    if (StartsWith(s, "ID_")) {
        const size_t eq = s.find('=');
        if (eq != std::string::npos) ParseIDValue(s.substr(3, eq - 3), Trim(s.substr(eq + 1)));
    }
}

bool TMPlayerOutput::ParseVideoOutput(const std::string& s)
{
    if (!StartsWith(s, "VO: [")) return false;
    const size_t arrow = s.find(" => ");
    if (arrow == std::string::npos) return false;
    // Example: "VO: [x] 720x576 => 1024x576 ..." reads the size after " => ", width 1024 and
    // height 576; a size outside 16..4095 lets the line fall through the chain.
    const size_t p = arrow + 4;
    const size_t x = s.find('x', p);
    if (x == std::string::npos) return false;
    size_t e = s.find(' ', x);
    if (e == std::string::npos) e = s.size();
    int64_t w = 0;
    int64_t h = 0;
    if (!ToInt(s.substr(p, x - p), w) || !ToInt(s.substr(x + 1, e - x - 1), h)) return false;
    if (w < 16 || w > 4095 || h < 16 || h > 4095) return false;
    const std::shared_ptr<bool> alive = m_alive;
    if (OnVideoSize) OnVideoSize(static_cast<int>(h), static_cast<int>(w));
    // Height goes first, matching OnVideoSize; the state event fires only if the size handler left
    // the parser alive.
    if (*alive && OnState) OnState(psPlaying);
    return true;
}

bool TMPlayerOutput::ParseStartingPlayback(const std::string& s)
{
    if (s != "Starting playback...") return false;
    const std::shared_ptr<bool> alive = m_alive;
    if (OnPlaybackStarted) OnPlaybackStarted();
    // With video the VO line sets the playing state; this line does it only for runs without
    // video.
    if (*alive && !HasVideo && OnState) OnState(psPlaying);
    return true;
}

bool TMPlayerOutput::ParseID(const std::string& s, const char* prefix, int maxValue, std::vector<uint16_t>& seen,
                             const std::function<void(int)>& event)
{
    if (!StartsWith(s, prefix)) return false;
    // Up to nine characters after the prefix, range 0..maxValue; an out-of-range id lets the line
    // fall through.
    const int id = NumberAt(s, std::char_traits<char>::length(prefix), 9, 0, maxValue);
    if (id < 0) return false;
    // A repeated id is claimed without an event, so each id is reported once per run until Reset
    // clears the list.
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return true;
    seen.push_back(static_cast<uint16_t>(id));
    if (event) event(id);
    return true;
}

bool TMPlayerOutput::ParseProgramInfo(const std::string& s)
{
    const int video = NumberBetween(s, "VIDEO ", "(pid=", ')', 0, 8190);
    const int audio = NumberBetween(s, "AUDIO ", "(pid=", ')', 0, 8190);
    const int program = NumberBetween(s, "", "PROGRAM N. ", 0, 0, 65534);
    // Any one of the three numbers claims the line; the missing ones are passed as 0.
    if (video < 0 && audio < 0 && program < 0) return false;
    if (OnProgramInfo) OnProgramInfo(std::max(audio, 0), std::max(video, 0), std::max(program, 0));
    return true;
}

bool TMPlayerOutput::ParseSubtitleLang(const std::string& s)
{
    if (!StartsWith(s, "ID_SID_")) return false;
    size_t e = 7;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    if (e == 7 || NumberAt(s, 7, e - 7, 0, 255) < 0) return false;
    // Claims "ID_SID_<n>_LANG=" lines without storing anything, which ends the chain; ParseIDValue
    // finds no key for them.
    return s.compare(e, 6, "_LANG=") == 0;
}

bool TMPlayerOutput::ParseLength(const std::string& s)
{
    if (!StartsWith(s, "ID_LENGTH=")) return false;
    const std::string t = Trim(s.substr(10, 10));
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end == t.c_str() || !std::isfinite(v)) return false;
    // Clamped, then rounded to the nearest second; "ID_LENGTH=125.6" gives "0:02:06", and a
    // negative length gives "0:00:00".
    LengthText = FormatDuration(static_cast<int64_t>(std::nearbyint(std::clamp(v, -1e12, 1e12))));
    return true;
}

bool TMPlayerOutput::ParseFileFormat(const std::string& s)
{
    static const std::string suffix = " file format detected.";
    if (!EndsWith(s, suffix)) return false;
    StreamInfo.Demuxer = s.substr(0, s.size() - suffix.size());
    return true;
}

bool TMPlayerOutput::ParseDecoder(const std::string& s)
{
    const bool video = StartsWith(s, "Opening video decoder: [");
    const bool audio = StartsWith(s, "Opening audio decoder: [");
    if (!video && !audio) return false;
    // The search starts at the '[' of the prefix, and the decoder text is everything after "] ".
    const size_t p = s.find("] ", 23);
    if (p == std::string::npos) return false;
    (video ? StreamInfo.VideoFormat : StreamInfo.AudioFormat) = s.substr(p + 2);
    return true;
}

bool TMPlayerOutput::ParseCodec(const std::string& s)
{
    const bool video = StartsWith(s, "Selected video codec: [");
    const bool audio = StartsWith(s, "Selected audio codec: [");
    if (!video && !audio) return false;
    // The codec is the text between " (" and ")", or up to the end when ")" is missing.
    const size_t p = s.find(" (", 22);
    if (p == std::string::npos) return false;
    size_t e = s.find(')', p + 2);
    if (e == std::string::npos) e = s.size();
    (video ? StreamInfo.VideoCodec : StreamInfo.AudioCodec) = s.substr(p + 2, e - p - 2);
    return true;
}

void TMPlayerOutput::ParseIDValue(const std::string& key, const std::string& value)
{
    TStreamInfo& i = StreamInfo;
    // Text fields are filled only while empty, so values the readable decoder, codec and format
    // lines set earlier are kept; those lines overwrite unconditionally.
    auto text = [&](std::string& field) {
        if (field.empty()) field = value;
    };
    if (key == "FILENAME") i.FileName = value;
    else if (key == "VIDEO_BITRATE") i.VideoBitrate = IDValueInt(value);
    else if (key == "VIDEO_WIDTH") i.VideoWidth = IDValueInt(value);
    else if (key == "VIDEO_HEIGHT") i.VideoHeight = IDValueInt(value);
    else if (key == "VIDEO_FPS") i.FPS = IDValueReal(value);
    else if (key == "VIDEO_ASPECT") i.Aspect = IDValueReal(value);
    else if (key == "AUDIO_BITRATE") i.AudioBitrate = IDValueInt(value);
    else if (key == "AUDIO_RATE") i.AudioRate = IDValueInt(value);
    else if (key == "AUDIO_NCH") i.AudioChannels = IDValueInt(value);
    else if (key == "DEMUXER") text(i.Demuxer);
    else if (key == "VIDEO_FORMAT") text(i.VideoFormat);
    else if (key == "VIDEO_CODEC") text(i.VideoCodec);
    else if (key == "AUDIO_FORMAT") text(i.AudioFormat);
    else if (key == "AUDIO_CODEC") text(i.AudioCodec);
    else if (key == "LENGTH") {
        const double v = IDValueReal(value);
        // A length of 0.001 seconds or less leaves Length unchanged.
        if (v > 0.001) i.Length = FormatDuration(static_cast<int64_t>(std::nearbyint(std::min(v, 1e12))));
    } else if (key.size() == 15 && StartsWith(key, "CLIP_INFO_NAME") && key[14] >= '0' && key[14] <= '9') {
        i.ClipInfoName[key[14] - '0'] = value;
    } else if (key.size() == 16 && StartsWith(key, "CLIP_INFO_VALUE") && key[15] >= '0' && key[15] <= '9') {
        i.ClipInfoValue[key[15] - '0'] = value;
    }
}
