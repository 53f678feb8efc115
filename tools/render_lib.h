// Offline rendering of the instrument: the instrument is built against a stand-in host and
// rendered block by block through the same IDeckAPP::AppProcess road as the audio
// callback, with MIDI fed in through the host's MIDI input callback and the instrument's
// MIDI output captured with sample positions. Used by the render tool, tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/APP/IDeckAPP_host.h"

class Quavermill;

namespace qmrender {

constexpr int kExitOk = 0;
constexpr int kExitError = 2;

constexpr double kDefaultRate = 48000.0;
constexpr int kDefaultBlock = 64;
constexpr double kDefaultSeconds = 10.0;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr int kMaxBlock = 8192;
constexpr double kMaxSeconds = 86400.0;

struct Options
{
  std::string programPath;  // --program FILE.fxp
  std::string bankPath;  // --bank FILE.fxb
  double rate = kDefaultRate;
  int block = kDefaultBlock;
  double seconds = kDefaultSeconds;
  bool play = false;
  std::string midiInPath;  // --midi-in IN.txt
  std::string wavPath;  // --wav OUT.wav
  std::string midiOutPath;  // --midi OUT.txt
  bool help = false;
};

// Parses the arguments after the program name. False, with a message in error, for an
// unknown option, a missing or malformed value, or --program together with --bank.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error);
// The usage text.
const char* Usage();

// One MIDI message at an absolute sample position.
struct MidiEvent
{
  int64_t pos = 0;
  std::vector<uint8_t> bytes;

  bool operator==(const MidiEvent& other) const { return pos == other.pos && bytes == other.bytes; }
};

// The text form, one message a line: the sample position in decimal, then the bytes as hex
// separated by blanks ("5999 90 3c 64"). Reading also takes one-digit and upper-case hex,
// any run of blanks or tabs, blank lines and lines starting with '#'. Messages are sorted by
// position, keeping the file's order for equal positions. False, with a message naming the
// line, for anything else.
bool ParseMidiText(const std::string& text, std::vector<MidiEvent>& events, std::string& error);
bool ReadMidiFile(const std::string& path, std::vector<MidiEvent>& events, std::string& error);
// Writing uses two lower-case hex digits per byte and single blanks.
std::string FormatMidiText(const std::vector<MidiEvent>& events);
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// A 32-bit float stereo WAV file written as the audio comes.
class WavWriter
{
public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates the file with room for frames frames at the rate.
  bool Open(const std::string& path, int rate, int64_t frames, std::string& error);
  bool Write(const double* left, const double* right, int frames, std::string& error);
  // Checks that every announced frame was written and closes the file.
  bool Close(std::string& error);

private:
  std::FILE* mFile = nullptr;
  int64_t mFrames = 0;
  int64_t mWritten = 0;
  std::vector<float> mScratch;
};

// The instrument's MIDI output with sample positions, kept in preallocated storage so that
// capturing allocates nothing until the reserve runs out.
class MidiLog
{
public:
  MidiLog();
  void Add(int64_t pos, const uint8_t* bytes, int size);
  void Clear();
  size_t Size() const { return mEvents.size(); }
  std::vector<MidiEvent> Events() const;

private:
  struct Entry
  {
    int64_t pos;
    size_t start;
    int size;
  };
  std::vector<Entry> mEvents;
  std::vector<uint8_t> mBytes;
};

// The stand-in host: no audio device and no MIDI ports; the instrument's MIDI output goes
// into a log, stamped with the block start plus the message's sample offset.
class RenderHost : public ideck::IDeckAPPHost
{
public:
  // MIDI input is taken as while a stream runs.
  RenderHost() : ideck::IDeckAPPHost(&ideck::MakePlug) { SetMidiInputLive(true); }
  bool SendMidiOutput(const ideck::IMidiMsg& msg) override;
  bool SendSysExOutput(const ideck::ISysEx& msg) override;

  void SetBlockStart(int64_t pos) { mBlockStart = pos; }
  MidiLog& Log() { return mLog; }

private:
  int64_t mBlockStart = 0;
  MidiLog mLog;
};

// The instrument against the stand-in host, rendered block by block.
class Session
{
public:
  Session();
  ~Session();

  Quavermill& Plug() { return *mPlug; }
  RenderHost& Host() { return *mHost; }

  // As the host starts: every parameter announced (reset, then activation), then the
  // block size and sample rate set and the instrument reset.
  void Prepare(double rate, int block);
  // Program and bank files, loaded into the running instrument as the editor's file
  // commands do. False when the file cannot be loaded.
  bool LoadProgram(const std::string& path);
  bool LoadBank(const std::string& path);
  // The sequencer starts as the play button starts it. False when it cannot be started.
  bool StartSequencer();

  // One message through the host's MIDI input callback (the MIDI input thread's road).
  void FeedMidi(const uint8_t* bytes, size_t size);
  // One block of the block size, left and right.
  void RenderBlock(double* left, double* right);

  int BlockSize() const { return mBlock; }
  int64_t Position() const { return mPosition; }
  std::vector<MidiEvent> Output() const { return mHost->Log().Events(); }

private:
  std::unique_ptr<RenderHost> mHost;
  Quavermill* mPlug = nullptr;  // owned by the host
  int mBlock = kDefaultBlock;
  int64_t mPosition = 0;
  std::vector<unsigned char> mMidiScratch;  // reused for every message fed
};

// What a run gives back in-process.
struct Result
{
  std::vector<float> left, right;  // filled when captureAudio is set
  std::vector<MidiEvent> midiOut;
  int64_t frames = 0;
};

// Renders as the options say: files are loaded and written, and the result is filled.
// Returns kExitOk, or kExitError with a message in error.
int Run(const Options& options, Result& result, std::string& error, bool captureAudio = false);

// The tool: parses argv, runs, prints errors to stderr.
int Main(int argc, char** argv);

}  // namespace qmrender
