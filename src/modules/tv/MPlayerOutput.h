#pragma once
// Reading the status output of the external player (slave mode): the output arrives in pieces, is
// split into lines at CR or LF, and each line is parsed for the player state, the video size, the
// stream ids, the programme line and the position. No Qt: a fuzzer drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Player states.
enum TPlayerState : uint8_t {
    psNone = 0,
    psStarting = 1,
    psStopping = 2,
    psPlaying = 3,
    psPaused = 4,
    psStopped = 5,
    psError = 6,
};

struct TStreamInfo {
    std::string FileName;
    std::string Demuxer;
    std::string Length;
    std::string VideoFormat;
    std::string VideoCodec;
    int32_t VideoBitrate = 0;
    int32_t VideoWidth = 0;
    int32_t VideoHeight = 0;
    double FPS = 0.0;
    double Aspect = 0.0;
    std::string AudioFormat;
    std::string AudioCodec;
    int32_t AudioBitrate = 0;
    int32_t AudioRate = 0;
    int32_t AudioChannels = 0;
    std::string ClipInfoName[10];
    std::string ClipInfoValue[10];
};

// "h:mm:ss" of a number of seconds (negative counts as 0).
std::string FormatDuration(int64_t seconds);
// Cuts a text into pieces of at most 72 characters at blanks.
std::vector<std::string> SplitLogLine(const std::string& text);

class TMPlayerOutput {
public:
    // A text that grows beyond this without a line end is cut and handled as a line of its own.
    static constexpr size_t MaxPendingLine = 16 * 1024;

    TMPlayerOutput() = default;
    ~TMPlayerOutput() { *m_alive = false; }
    TMPlayerOutput(const TMPlayerOutput&) = delete;
    TMPlayerOutput& operator=(const TMPlayerOutput&) = delete;

    // A new run: everything cleared, the stream information names the URL.
    void Reset(const std::string& url);
    // One read of the player's output (up to its first NUL byte); every complete line is parsed.
    // A handler may reset or free the parser: the rest of the read is then dropped.
    void Feed(const char* data, size_t length);
    // End of output: an unterminated last line is parsed too.
    void Finish();
    void ParseLine(const std::string& line);

    // Events (empty when unassigned).
    std::function<void(const std::string& text)> OnLog;
    std::function<void()> OnPlaybackStarted;
    std::function<void(TPlayerState state)> OnState;
    std::function<void(bool hasAudio, bool hasVideo)> OnAVFlags;
    std::function<void(int height, int width)> OnVideoSize;
    std::function<void(int id)> OnAudioID;
    std::function<void(int id)> OnVideoID;
    std::function<void(int id)> OnSubtitleID;
    std::function<void(int audioPID, int videoPID, int programNumber)> OnProgramInfo;
    std::function<void(int percent)> OnPercentPos;

    bool HasAudio = true;
    bool HasVideo = true;
    std::string LengthText = "0:00:00";
    int Position = -1;
    int PercentPos = 0;
    TStreamInfo StreamInfo;
    const std::string& Pending() const { return m_pending; }
    int RepeatCount() const { return m_repeat; }

private:
    bool ParseVideoOutput(const std::string& s);
    bool ParseStartingPlayback(const std::string& s);
    bool ParseID(const std::string& s, const char* prefix, int maxValue, std::vector<uint16_t>& seen,
                 const std::function<void(int)>& event);
    bool ParseProgramInfo(const std::string& s);
    bool ParseSubtitleLang(const std::string& s);
    bool ParseLength(const std::string& s);
    bool ParseFileFormat(const std::string& s);
    bool ParseDecoder(const std::string& s);
    bool ParseCodec(const std::string& s);
    void ParseIDValue(const std::string& key, const std::string& value);
    void Log(const std::string& text) { if (OnLog) OnLog(text); }

    std::string m_pending;
    std::string m_lastLine;
    int m_repeat = 0;
    bool m_lastWasCR = false;
    std::vector<uint16_t> m_audioIDs, m_videoIDs, m_subtitleIDs;
    uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
