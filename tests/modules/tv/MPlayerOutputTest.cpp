// The player output parser without a process: line splitting across reads, the parse steps and
// their events, repeats, the position and percent answers, and the bounds of hostile output.
#include "MPlayerOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every event as a text.
struct TRecorder {
    // Out is the parser under test. The constructor resets it to a udp URL before any handler is
    // attached, so every recorder starts from the same reset state.
    TMPlayerOutput Out;
    // Holds one text per callback, in call order, so one vector comparison checks which events
    // came, their order and any repeats.
    std::vector<std::string> Events;
    // Gets each text that OnLog passes. Tests use it to see which lines reach the log: a repeat is
    // logged once, and position lines are not logged.
    std::vector<std::string> Logs;
    TRecorder()
    {
        Out.Reset("udp://@localhost:1235");
        Out.OnLog = [this](const std::string& t) { Logs.push_back(t); };
        Out.OnPlaybackStarted = [this] { Events.push_back("started"); };
        // The state is written as its integer value, so "state 3" in an expectation means
        // TPlayerState 3 as a number.
        Out.OnState = [this](TPlayerState s) { Events.push_back("state " + std::to_string(s)); };
        // Both flags are written as 0 or 1 digits with no space, audio first. For example, "av 01"
        // means the audio flag is false and the video flag is true.
        Out.OnAVFlags = [this](bool a, bool v) { Events.push_back("av " + std::to_string(a) + std::to_string(v)); };
        // Height comes before width, in the handler's own order, so an output of 1024x576 is
        // recorded as "size 576 1024".
        Out.OnVideoSize = [this](int h, int w) { Events.push_back("size " + std::to_string(h) + " " + std::to_string(w)); };
        Out.OnAudioID = [this](int id) { Events.push_back("aid " + std::to_string(id)); };
        Out.OnVideoID = [this](int id) { Events.push_back("vid " + std::to_string(id)); };
        Out.OnSubtitleID = [this](int id) { Events.push_back("sid " + std::to_string(id)); };
        Out.OnProgramInfo = [this](int a, int v, int p) {
            Events.push_back("prog " + std::to_string(a) + " " + std::to_string(v) + " " + std::to_string(p));
        };
        Out.OnPercentPos = [this](int p) { Events.push_back("percent " + std::to_string(p)); };
    }
    // Passes the raw bytes and their count, so a test can hand over part of a line and the parser
    // must keep it until a later Feed completes it.
    void Feed(const std::string& s) { Out.Feed(s.data(), s.size()); }
};

using Events = std::vector<std::string>;

} // namespace

// Each case gets a fresh recorder, so no pending text and no remembered id carries over from one
// output to the next.
TEST(MPlayerOutput, LinesGiveTheirEvents)
{
    struct Case {
        std::string Output;
        Events Expected;
    };
    // The expectations show the filters. An output height of 10 or a width of 5000 gives no
    // events. A repeated ID_VIDEO_ID=512 reports once, but a changed value reports again. Audio id
    // 8191 and subtitle id 256 give nothing, while subtitle 3 does. A percent of 101 reports the
    // last accepted 42 again. "no video" adds a state event after "started", which "no sound" does
    // not.
    const std::vector<Case> cases = {
        {"VO: [directx] 720x576 => 1024x576 Planar YV12\n", {"size 576 1024", "state 3"}},
        {"VO: [xv] 720x576 => 720x10 Planar YV12\n", {}},
        {"VO: [xv] 720x576 => 5000x576 Planar YV12\n", {}},
        {"VIDEO MPEG2(pid=512) AUDIO MPA(pid=513) NO SUBS (yet)!  PROGRAM N. 257\n", {"prog 513 512 257"}},
        {"ID_VIDEO_ID=512\nID_VIDEO_ID=512\nID_AUDIO_ID=513\nID_VIDEO_ID=513\n", {"vid 512", "aid 513", "vid 513"}},
        {"ID_AUDIO_ID=8191\nID_SUBTITLE_ID=256\nID_SUBTITLE_ID=3\n", {"sid 3"}},
        {"Failed to open x.\n", {"state 6"}},
        {"Failed to open udp://@localhost:5000.\n", {"state 6"}},
        {"Audio: no sound\nStarting playback...\n", {"av 01", "started"}},
        {"Video: no video\nStarting playback...\n", {"av 10", "started", "state 3"}},
        {"ANS_PERCENT_POSITION=42\nANS_PERCENT_POSITION=101\n", {"percent 42", "percent 42"}},
        // A line without its end waits.
        {"ID_VIDEO_ID=5", {}},
    };
    for (const Case& c : cases) {
        TRecorder r;
        r.Feed(c.Output);
        EXPECT_EQ(r.Events, c.Expected) << c.Output;
    }
}

TEST(MPlayerOutput, ALineCutAcrossReadsIsParsedOnceAndCRLFIsOneEnd)
{
    TRecorder r;
    // Neither of the first two reads holds a "\n". "vid 512" can only come once the third read
    // ends the line, and the "\r" before it must not end up in the value.
    r.Feed("ID_VIDEO_I");
    r.Feed("D=512\r");
    r.Feed("\nVIDEO MPEG2(pid=512) AUDIO MPA(pid");
    // The programme line is cut at "(pid", so it must not report yet: only complete lines are
    // parsed.
    EXPECT_EQ(r.Events, Events({"vid 512"}));
    r.Feed("=513) NO SUBS (yet)!  PROGRAM N. 257\r\n");
    EXPECT_EQ(r.Events, Events({"vid 512", "prog 513 512 257"}));
    // The logged lines contain no "\r", and no empty line appears between them, so "\r\n" is
    // stripped as a single ending.
    EXPECT_EQ(r.Logs, std::vector<std::string>({"ID_VIDEO_ID=512", "VIDEO MPEG2(pid=512) AUDIO MPA(pid=513) NO SUBS (yet)!  PROGRAM N. 257"}));
}

TEST(MPlayerOutput, RepeatsAreLoggedOnceAndPositionLinesNotAtAll)
{
    TRecorder r;
    // Three identical lines log once, and the different "next" is logged again, so a line that
    // repeats the one before it is suppressed.
    r.Feed("Cache not filling!\nCache not filling!\nCache not filling!\nnext\n");
    EXPECT_EQ(r.Logs, std::vector<std::string>({"Cache not filling!", "next"}));
    r.Logs.clear();
    // A lone "\r" also ends a line. The position line sets Position to 4, the whole seconds with
    // the fraction dropped, and nothing is logged.
    r.Feed("A:   4.6 V:   4.8 A-V: -0.200 ct:  0.000   0/  0 ??% ??% ??,?% 0 0\r");
    EXPECT_EQ(r.Out.Position, 4);
    r.Feed("V:  12.0   3/  3 ??% ??% ??,?% 0 0\r");
    EXPECT_EQ(r.Out.Position, 12);
    EXPECT_TRUE(r.Logs.empty());
    // Two cache fill lines with different numbers both reach the log, so unlike the position lines
    // they are neither hidden nor treated as repeats.
    r.Feed("Cache fill:  0.00% (0 bytes)   \r");
    r.Feed("Cache fill: 12.50% (524288 bytes)   \r");
    EXPECT_EQ(r.Logs.size(), 2u);
}

TEST(MPlayerOutput, IdValuesAndStreamFactsAreStoredAndClamped)
{
    TRecorder r;
    // The values test clamping. A height far beyond int range becomes INT_MAX, as does a bitrate
    // of 1e300, and an audio rate of 48000.7 loses its fraction.
    r.Feed("ID_VIDEO_WIDTH=720\nID_VIDEO_HEIGHT=99999999999999\nID_VIDEO_BITRATE=1e300\nID_AUDIO_RATE=48000.7\n"
           "ID_VIDEO_FPS=25.000\nID_LENGTH=3725.4\nID_CLIP_INFO_NAME0=title\nID_CLIP_INFO_VALUE0=Test\n"
           "TS file format detected.\nSelected video codec: [ffmpeg2] vfm: ffmpeg (FFmpeg MPEG-2)\n"
           "Opening audio decoder: [mpg123] MPEG 1.0/2.0/2.5 layers I, II, III\n");
    const TStreamInfo& i = r.Out.StreamInfo;
    EXPECT_EQ(i.VideoWidth, 720);
    EXPECT_EQ(i.VideoHeight, 2147483647);
    EXPECT_EQ(i.VideoBitrate, 2147483647); // a real far beyond 32 bits is clamped, not wrapped
    EXPECT_EQ(i.AudioRate, 48000);
    EXPECT_DOUBLE_EQ(i.FPS, 25.0);
    // 3725.4 seconds drops to 3725 = 1*3600 + 2*60 + 5, which is "1:02:05". The same text is kept
    // both in StreamInfo and in LengthText.
    EXPECT_EQ(i.Length, "1:02:05");
    EXPECT_EQ(r.Out.LengthText, "1:02:05");
    EXPECT_EQ(i.ClipInfoName[0], "title");
    EXPECT_EQ(i.ClipInfoValue[0], "Test");
    // From these lines the parser keeps "TS" from the format line, the codec name in parentheses,
    // and the text after the bracketed decoder name "[mpg123]".
    EXPECT_EQ(i.Demuxer, "TS");
    EXPECT_EQ(i.VideoCodec, "FFmpeg MPEG-2");
    EXPECT_EQ(i.AudioFormat, "MPEG 1.0/2.0/2.5 layers I, II, III");
}

TEST(MPlayerOutput, AnEndlessLineIsCutAndAnUnterminatedLastLineIsParsedAtTheEnd)
{
    TRecorder r;
    const std::string chunk(4096, 'x');
    // Sixty-four reads of 4096 'x' with no line end make 262144 bytes. The pending text must stay
    // within MaxPendingLine and some of it must reach the log, so an endless line is cut and
    // logged rather than held whole.
    for (int i = 0; i < 64; ++i) r.Feed(chunk);
    EXPECT_LE(r.Out.Pending().size(), TMPlayerOutput::MaxPendingLine);
    EXPECT_FALSE(r.Logs.empty());
    TRecorder s;
    // "Exiting" does not stop parsing. The unterminated "Failed to open" line that follows waits
    // in the buffer until Finish parses it as the last line.
    s.Feed("Exiting... (End of file)\nFailed to open x.");
    EXPECT_TRUE(s.Events.empty());
    s.Out.Finish();
    EXPECT_EQ(s.Events, Events({"state 6"}));
}

TEST(MPlayerOutput, AHandlerThatResetsTheParserDropsTheRestOfTheRead)
{
    TRecorder r;
    // This replaces the recorder's own OnVideoID, so no "vid" event is recorded. The Reset inside
    // the handler must drop the rest of this read, so no "aid 513" appears and nothing is left
    // pending.
    r.Out.OnVideoID = [&](int) { r.Out.Reset("other"); };
    r.Feed("ID_VIDEO_ID=512\nID_AUDIO_ID=513\n");
    EXPECT_TRUE(r.Events.empty());
    EXPECT_TRUE(r.Out.Pending().empty());
}

TEST(MPlayerOutput, DurationsAndLogPieces)
{
    // A negative duration is shown as zero, not with a sign.
    EXPECT_EQ(FormatDuration(-5), "0:00:00");
    EXPECT_EQ(FormatDuration(3661), "1:01:01");
    const std::string words = "mplayer -slave -nofs -noquiet -nolirc -cache 4096 -autosync 30 -identify -wid 1234 -colorkey";
    // The command splits at a space into two pieces, the first at most 72 characters. Joining them
    // with one space gives back the input exactly, so the split neither loses nor adds text.
    const auto pieces = SplitLogLine(words);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_LE(pieces[0].size(), 72u);
    EXPECT_EQ(pieces[0] + " " + pieces[1], words);
    const std::string longWord(100, 'a');
    // A 100-character word, longer than the piece limit, stays whole rather than being broken, and
    // the next word becomes its own piece.
    EXPECT_EQ(SplitLogLine(longWord + " b"), std::vector<std::string>({longWord, "b"}));
}
