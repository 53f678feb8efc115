// The offline renderer: its arguments, the MIDI text format, WAV output, and whole runs,
// in-process and through the tool's binary.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sources/quavermill.h"
#include "tools/render_lib.h"

using qmrender::MidiEvent;
using qmrender::Options;

namespace {

// Builds a path only; nothing is created, and each caller removes what it writes there. The name
// may contain slashes: "no/such/folder/out.wav" then lies under a folder that does not exist,
// which one test relies on.
std::string tempPath(const std::string& name)
{
  // Tests run as parallel processes: each keeps its files apart by its process id.
  return ::testing::TempDir() + "render_test_" + std::to_string(getpid()) + "_" + name;
}

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once. Binary mode keeps line ends as given.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so a missing output shows up as a wrong
// size or text in the caller's check.
std::string readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Reads four bytes, lowest first: 44 AC 00 00 gives 0xAC44 = 44100. Going through uint8_t matters
// where char is signed, as a byte of 0x80 or more would otherwise spread its sign over the higher
// bits. The string must reach at least to at + 3.
uint32_t u32(const std::string& s, size_t at)
{
  return (uint32_t)(uint8_t)s[at] | (uint32_t)(uint8_t)s[at + 1] << 8 | (uint32_t)(uint8_t)s[at + 2] << 16 |
         (uint32_t)(uint8_t)s[at + 3] << 24;
}

uint16_t u16(const std::string& s, size_t at) { return (uint16_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8); }

// A program file with the voice switched on.
std::string makeVoiceProgram()
{
  const std::string path = tempPath("voice.fxp");
  qmrender::Session session;
  session.Prepare(48000, 64);
  session.Plug().GetParam(Quavermill::kSynthOnOff)->Set(1);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot be
  // used in a function that returns a string.
  EXPECT_TRUE(session.Plug().SavePresetAsFXP(path.c_str()));
  return path;
}

// ---------------------------------------------------------------------------------------
// Arguments

TEST(RenderArgsTest, DefaultsAndEveryOption)
{
  Options o;
  std::string error;
  ASSERT_TRUE(qmrender::ParseArgs({}, o, error));
  EXPECT_EQ(o.rate, 48000.0);
  EXPECT_EQ(o.block, 64);
  EXPECT_EQ(o.seconds, 10.0);
  EXPECT_FALSE(o.play);

  ASSERT_TRUE(qmrender::ParseArgs({"--program", "p.fxp", "--rate", "44100", "--block", "128", "--seconds", "0.5",
                                   "--play", "--midi-in", "in.txt", "--wav", "o.wav", "--midi", "o.txt"},
                                  o, error))
    << error;
  EXPECT_EQ(o.programPath, "p.fxp");
  EXPECT_EQ(o.rate, 44100.0);
  EXPECT_EQ(o.block, 128);
  EXPECT_EQ(o.seconds, 0.5);
  EXPECT_TRUE(o.play);
  EXPECT_EQ(o.midiInPath, "in.txt");
  EXPECT_EQ(o.wavPath, "o.wav");
  EXPECT_EQ(o.midiOutPath, "o.txt");

  // The same Options still come from the parse before, which set a program path. This passes only
  // if that earlier program does not count against --bank, since the two given together are
  // refused.
  ASSERT_TRUE(qmrender::ParseArgs({"--bank", "b.fxb"}, o, error));
  EXPECT_EQ(o.bankPath, "b.fxb");
}

TEST(RenderArgsTest, BadArgumentsAreRefused)
{
  // Besides values out of range, the list has a fraction and trailing letters where whole numbers
  // are due, an option without its value, an empty path, a bare word and two options that exclude
  // each other. "nan" needs a case of its own because every ordering comparison with it is false,
  // so a check for "too small or too large" lets it pass.
  const std::vector<std::vector<std::string>> cases = {
    {"--rate", "abc"},
    {"--rate", "0"},
    {"--rate", "44100.5"},
    {"--rate", "999999"},
    {"--block", "0"},
    {"--block", "8193"},
    {"--block", "64x"},
    {"--seconds", "0"},
    {"--seconds", "-1"},
    {"--seconds", "nan"},
    {"--seconds", "inf"},
    {"--seconds", "90000"},
    {"--wav"},
    {"--bogus"},
    {"out.wav"},
    {"--midi", ""},
    {"--program", "a.fxp", "--bank", "b.fxb"},
  };
  for (const auto& args : cases)
  {
    // Fresh for each case, so a message found below was set by this case and not left over from
    // the last.
    Options o;
    std::string error;
    EXPECT_FALSE(qmrender::ParseArgs(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// ---------------------------------------------------------------------------------------
// MIDI text

TEST(RenderMidiTextTest, ReadsPositionsAndBytesSortedByPosition)
{
  // The text mixes what the reader has to accept: a comment, an empty line, a leading blank, a
  // tab, upper and lower case, one-digit bytes, a CR before the line end and a last line without
  // one.
  std::vector<MidiEvent> events;
  std::string error;
  ASSERT_TRUE(
    qmrender::ParseMidiText("# notes\n\n20 90 3c 64\n 10\t80 3C 0\r\n10 c0 5\n0 f0 7e 7f 09 01 f7", events, error))
    << error;
  // The event at 0 comes last in the text and first here. The two at 10 keep the order of their
  // lines, so a release stays ahead of the program change written after it.
  const std::vector<MidiEvent> want = {
    {0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}, {10, {0x80, 0x3C, 0x00}}, {10, {0xC0, 0x05}}, {20, {0x90, 0x3C, 0x64}}};
  EXPECT_EQ(events, want);
}

TEST(RenderMidiTextTest, MalformedLinesAreNamed)
{
  // In turn: no number, either sign, a position without bytes, bytes that are not one or two hex
  // digits, and a position of about 1e20, too large for 64 bits.
  const char* cases[] = {"x 90", "-1 90", "+5 90", "5", "5 zz", "5 123", "5 9g", "99999999999999999999 90"};
  for (const char* text : cases)
  {
    std::vector<MidiEvent> events;
    std::string error;
    EXPECT_FALSE(qmrender::ParseMidiText(std::string("0 90 3c 64\n") + text, events, error)) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

TEST(RenderMidiTextTest, WritesTwoDigitLowerCaseHex)
{
  const std::vector<MidiEvent> events = {{5999, {0x90, 0x3C, 0x64}}, {6000, {0xFE}}};
  const std::string text = qmrender::FormatMidiText(events);
  EXPECT_EQ(text, "5999 90 3c 64\n6000 fe\n");
  // Reading the text back must give equal events, which ties the writer's format to what the
  // reader takes.
  std::vector<MidiEvent> back;
  std::string error;
  ASSERT_TRUE(qmrender::ParseMidiText(text, back, error));
  EXPECT_EQ(back, events);
}

// ---------------------------------------------------------------------------------------
// WAV

TEST(RenderWavTest, WritesFloatStereoWithItsHeader)
{
  const std::string path = tempPath("header.wav");
  qmrender::WavWriter wav;
  std::string error;
  // The length, 3 frames, is announced on opening. The writes of 2 and 1 frames use it up, so even
  // one more frame is refused, and the size checked below shows that the refused frame left
  // nothing in the file.
  ASSERT_TRUE(wav.Open(path, 44100, 3, error)) << error;
  const double left[3] = {0.5, -1.0, 0.25};
  const double right[3] = {-0.5, 1.0, 0.0};
  ASSERT_TRUE(wav.Write(left, right, 2, error));
  ASSERT_TRUE(wav.Write(left + 2, right + 2, 1, error));
  EXPECT_FALSE(wav.Write(left, right, 1, error)) << "beyond the announced length";
  ASSERT_TRUE(wav.Close(error)) << error;

  const std::string s = readFile(path);
  // 58 bytes of header: 12 for RIFF and WAVE, 8 + 18 for the format chunk, 8 + 4 for fact and 8
  // for the head of data. Then 3 frames of 2 channels at 4 bytes, 24 in all.
  ASSERT_EQ(s.size(), 58u + 24u);
  EXPECT_EQ(s.substr(0, 4), "RIFF");
  EXPECT_EQ(u32(s, 4), s.size() - 8);
  EXPECT_EQ(s.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(s, 16), 18u);
  EXPECT_EQ(u16(s, 20), 3);  // IEEE float
  EXPECT_EQ(u16(s, 22), 2);
  EXPECT_EQ(u32(s, 24), 44100u);
  EXPECT_EQ(u32(s, 28), 44100u * 8);
  EXPECT_EQ(u16(s, 32), 8);
  EXPECT_EQ(u16(s, 34), 32);
  EXPECT_EQ(s.substr(38, 4), "fact");
  EXPECT_EQ(u32(s, 46), 3u);
  EXPECT_EQ(s.substr(50, 4), "data");
  EXPECT_EQ(u32(s, 54), 24u);
  float samples[6];
  // Copied out because offset 58 is not a multiple of 4, so the bytes cannot be read in place as
  // aligned floats. Left and right alternate, and the values chosen are exact in binary, so they
  // compare equal without a tolerance.
  memcpy(samples, s.data() + 58, sizeof(samples));
  const float want[6] = {0.5f, -0.5f, -1.0f, 1.0f, 0.25f, 0.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(samples[i], want[i]);
  std::remove(path.c_str());
}

TEST(RenderWavTest, AShortFileIsReported)
{
  const std::string path = tempPath("short.wav");
  qmrender::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.Open(path, 48000, 10, error));
  const double zero[4] = {};
  ASSERT_TRUE(wav.Write(zero, zero, 4, error));
  // Only 4 of the 10 announced frames were written, so closing has to fail.
  EXPECT_FALSE(wav.Close(error));
  std::remove(path.c_str());

  qmrender::WavWriter nowhere;
  EXPECT_FALSE(nowhere.Open(::testing::TempDir() + "no/such/folder/x.wav", 48000, 1, error));
}

// ---------------------------------------------------------------------------------------
// Runs

class RenderRunTest : public ::testing::Test
{
protected:
  // Made once for the suite and then only read by its tests, which must neither change nor remove
  // it.
  static void SetUpTestSuite() { sProgram = new std::string(makeVoiceProgram()); }
  static void TearDownTestSuite()
  {
    std::remove(sProgram->c_str());
    delete sProgram;
  }

  static std::string* sProgram;
};

std::string* RenderRunTest::sProgram = nullptr;

TEST_F(RenderRunTest, NotesFromTheInputFileSoundFromTheFirstBlockAtOrAfterTheirPosition)
{
  const std::string in = tempPath("notes.txt");
  // Blocks of 64 start at 0, 64 and 128, so the note-on at 65 acts from 128 and the release at
  // 9000 from 141 * 64 = 9024.
  writeFile(in, "65 90 3c 64\n9000 80 3c 00\n");
  Options o;
  o.programPath = *sProgram;
  o.midiInPath = in;
  o.seconds = 0.25;
  qmrender::Result r;
  std::string error;
  // The last argument is true in the runs whose samples are read back from the result.
  ASSERT_EQ(qmrender::Run(o, r, error, true), qmrender::kExitOk) << error;
  ASSERT_EQ(r.frames, 12000);
  ASSERT_EQ(r.left.size(), 12000u);

  // Exact silence up to frame 128 shows the note is not early; the next block must already sound.
  // The last window starts almost 2,000 frames after the release and must be exactly zero again.
  for (int i = 0; i < 128; ++i) ASSERT_EQ(r.left[(size_t)i], 0.0f) << i;
  double early = 0, held = 0, late = 0;
  for (int i = 128; i < 192; ++i) early = std::max(early, (double)std::fabs(r.left[(size_t)i]));
  for (int i = 1000; i < 9000; ++i) held = std::max(held, (double)std::fabs(r.left[(size_t)i]));
  for (int i = 11000; i < 12000; ++i) late = std::max(late, (double)std::fabs(r.left[(size_t)i]));
  EXPECT_GT(early, 0.0);
  EXPECT_GT(held, 0.05);
  EXPECT_EQ(late, 0.0);
  EXPECT_EQ(r.left, r.right);
  std::remove(in.c_str());
}

TEST_F(RenderRunTest, InstrumentOutputIsStampedWithItsSamplePosition)
{
  const std::string in = tempPath("allnotesoff.txt");
  const std::string out = tempPath("allnotesoff_out.txt");
  // Controller 123, all notes off, at 100: with blocks of 32 it acts at 128. The answer is one
  // note-off for each of the 128 keys, in key order and all at that position.
  writeFile(in, "100 b0 7b 00\n");
  Options o;
  o.midiInPath = in;
  o.midiOutPath = out;
  o.seconds = 0.01;
  o.block = 32;
  qmrender::Result r;
  std::string error;
  ASSERT_EQ(qmrender::Run(o, r, error), qmrender::kExitOk) << error;
  ASSERT_EQ(r.midiOut.size(), 128u);
  EXPECT_EQ(r.midiOut[0], (MidiEvent{128, {0x80, 0x00, 0x00}}));
  EXPECT_EQ(r.midiOut[127], (MidiEvent{128, {0x80, 0x7F, 0x00}}));
  const std::string text = readFile(out);
  EXPECT_EQ(text.substr(0, 26), "128 80 00 00\n128 80 01 00\n");
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST_F(RenderRunTest, BlockSizesThatDoNotDivideTheLengthStillGiveTheExactLength)
{
  Options o;
  // 504 frames are five blocks of 100 and a last one of 4, which must be neither dropped nor
  // filled up to 100.
  o.block = 100;
  o.seconds = 0.0105;  // 504 frames at 48 kHz
  o.wavPath = tempPath("length.wav");
  qmrender::Result r;
  std::string error;
  ASSERT_EQ(qmrender::Run(o, r, error, true), qmrender::kExitOk) << error;
  EXPECT_EQ(r.frames, 504);
  EXPECT_EQ(r.left.size(), 504u);
  EXPECT_EQ(readFile(o.wavPath).size(), 58u + 504u * 8u);
  std::remove(o.wavPath.c_str());
}

TEST_F(RenderRunTest, BadFilesStopTheRun)
{
  const std::string garbage = tempPath("garbage.fxp");
  // Begins with the four letters that open a real program file, so the refusal must rest on more
  // than them.
  writeFile(garbage, "CcnK this is not a program");
  const std::string badMidi = tempPath("bad.txt");
  writeFile(badMidi, "0 90 3c\nnope\n");

  struct Case
  {
    const char* what;
    Options options;
    const char* message;
  } cases[] = {
    {"missing program", {}, "cannot load the program"},
    {"garbage program", {}, "cannot load the program"},
    {"missing bank", {}, "cannot load the bank"},
    {"missing MIDI input", {}, "cannot open"},
    {"malformed MIDI input", {}, "line 2"},
    {"WAV in a missing folder", {}, "cannot create"},
  };
  // The paths are filled in by index, so these lines must keep the order of the table above.
  cases[0].options.programPath = tempPath("missing.fxp");
  cases[1].options.programPath = garbage;
  cases[2].options.bankPath = tempPath("missing.fxb");
  cases[3].options.midiInPath = tempPath("missing.txt");
  cases[4].options.midiInPath = badMidi;
  cases[5].options.wavPath = tempPath("no/such/folder/out.wav");
  for (Case& c : cases)
  {
    c.options.seconds = 0.01;
    qmrender::Result r;
    std::string error;
    EXPECT_EQ(qmrender::Run(c.options, r, error), qmrender::kExitError) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  std::remove(garbage.c_str());
  std::remove(badMidi.c_str());
}

// ---------------------------------------------------------------------------------------
// The binary

int runTool(const std::string& args, std::string& err)
{
  // The command goes through the shell with its arguments unquoted, so a path with a blank would
  // fall apart. The result is the exit code, or -1 if the shell did not exit normally.
  const std::string errPath = tempPath("stderr.txt");
  const std::string cmd = std::string(QM_BINARY_DIR) + "/bin/render " + args + " >/dev/null 2>" + errPath;
  const int status = std::system(cmd.c_str());
  err = readFile(errPath);
  std::remove(errPath.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RenderRunTest, TheToolWritesItsFilesAndReportsBadInputWithExitCode2)
{
  const std::string in = tempPath("tool_in.txt");
  const std::string wav = tempPath("tool.wav");
  const std::string out = tempPath("tool_out.txt");
  // At the default block of 64, the message at 2000 acts at 32 * 64 = 2048. The key pressed at 0
  // sends nothing out, so the first line written is the note-off of key 0.
  writeFile(in, "0 90 3c 64\n2000 b0 7b 00\n");
  std::string err;
  ASSERT_EQ(
    runTool("--program " + *sProgram + " --seconds 0.1 --midi-in " + in + " --wav " + wav + " --midi " + out, err), 0)
    << err;
  EXPECT_EQ(readFile(wav).size(), 58u + 4800u * 8u);
  EXPECT_EQ(readFile(out).substr(0, 14), "2048 80 00 00\n");

  EXPECT_EQ(runTool("--bogus", err), 2);
  EXPECT_NE(err.find("render: unknown argument '--bogus'"), std::string::npos) << err;
  EXPECT_EQ(runTool("--seconds 0.01 --program " + tempPath("missing.fxp"), err), 2);
  EXPECT_NE(err.find("cannot load the program"), std::string::npos) << err;
  EXPECT_EQ(runTool("--help", err), 0);

  std::remove(in.c_str());
  std::remove(wav.c_str());
  std::remove(out.c_str());
}

}  // namespace
