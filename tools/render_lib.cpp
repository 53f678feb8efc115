// The offline renderer behind tools/render_lib.h: reading the arguments and the MIDI text,
// writing WAV files, capturing the MIDI output and running a session.
//
// Sections: arguments · MIDI text · WAV · capture of the instrument's MIDI output ·
// session · run.
#include "tools/render_lib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "IDeck/APP/IDeckAPP.h"
#include "IDeck/IDeckMidi.h"
#include "platform/Files.h"
#include "sources/quavermill.h"

namespace qmrender {

// ---------------------------------------------------------------------------------------
// Arguments

const char* Usage()
{
  return "usage: render [--program FILE.fxp | --bank FILE.fxb] [--rate HZ] [--block FRAMES]\n"
         "              [--seconds S] [--play] [--midi-in IN.txt] [--wav OUT.wav] [--midi OUT.txt]\n";
}

namespace {

// Accepts a decimal number only if it fills the whole string and lies in lo..hi, both included;
// otherwise out keeps its value. strtoll stops at the first character it cannot use, so "44100x"
// leaves end on the x and fails.
bool ParseInt(const std::string& s, long long lo, long long hi, long long& out)
{
  // Without this an empty string would pass as 0, since strtoll then leaves end on the terminator.
  if (s.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an error left from earlier
  // would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = strtoll(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The counterpart of ParseInt for fractions, with both limits included. strtod also reads "inf"
// and "nan", and a NaN would slip past both range comparisons, hence the isfinite test.
bool ParseDouble(const std::string& s, double lo, double hi, double& out)
{
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = strtod(s.c_str(), &end);
  if (errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// Starts from default options, so nothing of an earlier call remains. A repeated option keeps its
// last value. On failure, options may already hold what was read before the bad argument.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error)
{
  options = Options();
  for (size_t i = 0; i < args.size(); ++i)
  {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h")
    {
      // Parsing goes on after the help flag, so a bad argument later on the line still makes the
      // call fail.
      options.help = true;
      continue;
    }
    if (a == "--play")
    {
      options.play = true;
      continue;
    }
    const bool takesValue = a == "--program" || a == "--bank" || a == "--rate" || a == "--block" || a == "--seconds" ||
                            a == "--midi-in" || a == "--wav" || a == "--midi";
    if (!takesValue)
    {
      error = "unknown argument '" + a + "'";
      return false;
    }
    if (i + 1 >= args.size())
    {
      error = a + " needs a value";
      return false;
    }
    // The next argument is taken as the value whatever it looks like: "--wav --play" names a file
    // "--play" and does not start the sequencer.
    const std::string& v = args[++i];
    if (a == "--rate")
    {
      long long rate = 0;
      if (!ParseInt(v, kMinRate, kMaxRate, rate))
      {
        error = "--rate takes a whole number of Hz from " + std::to_string(kMinRate) + " to " +
                std::to_string(kMaxRate) + ", not '" + v + "'";
        return false;
      }
      options.rate = (double)rate;
    }
    else if (a == "--block")
    {
      long long block = 0;
      if (!ParseInt(v, 1, kMaxBlock, block))
      {
        error = "--block takes a number of frames from 1 to " + std::to_string(kMaxBlock) + ", not '" + v + "'";
        return false;
      }
      options.block = (int)block;
    }
    else if (a == "--seconds")
    {
      double seconds = 0;
      // ParseDouble includes its lower limit, so a duration of exactly 0 has to be refused
      // separately.
      if (!ParseDouble(v, 0.0, kMaxSeconds, seconds) || seconds <= 0.0)
      {
        error =
          "--seconds takes a duration above 0 and at most " + std::to_string((int)kMaxSeconds) + ", not '" + v + "'";
        return false;
      }
      options.seconds = seconds;
    }
    else
    {
      // Run reads an empty path as an option not given, so an empty name must stop here or it
      // would be ignored without a word.
      if (v.empty())
      {
        error = a + " needs a file name";
        return false;
      }
      if (a == "--program") options.programPath = v;
      if (a == "--bank") options.bankPath = v;
      if (a == "--midi-in") options.midiInPath = v;
      if (a == "--wav") options.wavPath = v;
      if (a == "--midi") options.midiOutPath = v;
    }
  }
  // Checked after the loop, so the two options clash in either order.
  if (!options.programPath.empty() && !options.bankPath.empty())
  {
    error = "--program and --bank cannot be used together";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// MIDI text

namespace {

int HexDigit(char c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A MIDI event list is text of a line per event; a larger file is not one.
constexpr size_t kMaxMidiTextSize = 64 << 20;

bool ReadFile(const std::string& path, std::string& out, std::string& error)
{
  if (!platform::ReadFile(path, out, kMaxMidiTextSize))
  {
    error = "cannot open '" + path + "': " + strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

// Reads lines of a decimal sample position followed by hex bytes: "480 90 3c 64" becomes an event
// at 480 with the bytes 0x90, 0x3c and 0x64. Replaces what events held; on failure it keeps the
// lines read before the bad one, still unsorted.
bool ParseMidiText(const std::string& text, std::vector<MidiEvent>& events, std::string& error)
{
  events.clear();
  size_t lineStart = 0;
  int lineNo = 0;
  while (lineStart < text.size())
  {
    size_t lineEnd = text.find('\n', lineStart);
    // A last line without a newline ends at the end of the text; lineStart then moves past the
    // size and the loop stops.
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNo;
    // Drops the carriage return of files with CRLF line ends, which would otherwise stick to the
    // last byte's token.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    // Split at blanks and tabs.
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size())
    {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      // After trailing blanks i and j both stand at the end of the line, and no empty token may be
      // added.
      if (j > i) tokens.push_back(line.substr(i, j - i));
      i = j;
    }
    // Skipped lines have been counted already, so the numbers in error messages match the file. A
    // # marks a comment only as the first character of the first token; further along it is
    // refused as a byte.
    if (tokens.empty() || tokens[0][0] == '#') continue;

    const std::string where = "line " + std::to_string(lineNo) + ": ";
    long long pos = 0;
    // strtoll takes a sign, so "+5" and "-0" would pass the range test; the tests of the first
    // character refuse them.
    if (!ParseInt(tokens[0], 0, INT64_MAX, pos) || tokens[0][0] == '+' || tokens[0][0] == '-')
    {
      error = where + "'" + tokens[0] + "' is no sample position";
      return false;
    }
    if (tokens.size() < 2)
    {
      error = where + "a message needs at least one byte";
      return false;
    }
    MidiEvent ev;
    ev.pos = pos;
    for (size_t t = 1; t < tokens.size(); ++t)
    {
      const std::string& tok = tokens[t];
      int value = 0;
      // One digit is enough, so "9" is the byte 0x09, while "090" is refused for its length.
      bool ok = tok.size() >= 1 && tok.size() <= 2;
      for (char c : tok)
      {
        const int d = HexDigit(c);
        if (d < 0) ok = false;
        // Each digit shifts the earlier one up by 16: "3c" gives 3, then 3 * 16 + 12 = 60. A bad
        // digit counts as 0, as ok already marks the token as refused.
        value = value * 16 + (d < 0 ? 0 : d);
      }
      if (!ok)
      {
        error = where + "'" + tok + "' is no hex byte";
        return false;
      }
      ev.bytes.push_back((uint8_t)value);
    }
    events.push_back(std::move(ev));
  }
  // Run walks the events once from front to back and needs them in order of position. The sort
  // must be stable so that messages at the same position keep their order in the file, such as a
  // controller change ahead of a note.
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.pos < b.pos; });
  return true;
}

bool ReadMidiFile(const std::string& path, std::vector<MidiEvent>& events, std::string& error)
{
  std::string text;
  if (!ReadFile(path, text, error)) return false;
  if (!ParseMidiText(text, events, error))
  {
    error = path + ", " + error;
    return false;
  }
  return true;
}

// Writes the form that ParseMidiText reads, a line per event with two lower-case hex digits per
// byte, in the order given; nothing is sorted here.
std::string FormatMidiText(const std::vector<MidiEvent>& events)
{
  std::string out;
  char buf[32];
  for (const MidiEvent& ev : events)
  {
    snprintf(buf, sizeof(buf), "%lld", (long long)ev.pos);
    out += buf;
    for (uint8_t b : ev.bytes)
    {
      snprintf(buf, sizeof(buf), " %02x", b);
      out += buf;
    }
    out += '\n';
  }
  return out;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
  {
    error = "cannot create '" + path + "': " + strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose runs even after a failed write, so the file does not stay open. Its result counts too,
  // because buffered text may reach the disk only now and fail there.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed)
  {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// WAV

namespace {

// Stores the low byte first, as RIFF files need, whatever the byte order of the machine: 0x0102
// becomes 02 01.
void PutU16(uint8_t* p, uint16_t v)
{
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter()
{
  // The file is still open here only if Close was not reached, as when Run returns early on an
  // error. It is then closed without the check for completeness.
  if (mFile) std::fclose(mFile);
}

// Writes the complete header at once, so the number of frames must be known beforehand. Write
// refuses to go beyond that number and Close fails if fewer frames arrived, which keeps the sizes
// in the header true.
bool WavWriter::Open(const std::string& path, int rate, int64_t frames, std::string& error)
{
  // Two channels of 4 bytes each: 48000 frames take 384000 bytes.
  const int64_t dataBytes = frames * 2 * 4;
  // RIFF sizes are 32-bit.
  if (frames < 0 || dataBytes > 0xFFFFFFFFLL - 58)
  {
    error = "'" + path + "': too long for a WAV file";
    return false;
  }
  mFile = std::fopen(path.c_str(), "wb");
  if (!mFile)
  {
    error = "cannot create '" + path + "': " + strerror(errno);
    return false;
  }
  mFrames = frames;
  mWritten = 0;

  // IEEE float format: a fmt chunk with its extension size and a fact chunk.
  uint8_t h[58];
  memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes of tag and size, so of the 58 header bytes 50 count:
  // 384000 data bytes give 384050.
  PutU32(h + 4, (uint32_t)(50 + dataBytes));
  memcpy(h + 8, "WAVE", 4);
  memcpy(h + 12, "fmt ", 4);
  // The 16 bytes of the basic format fields plus the 2 bytes of the extension size.
  PutU32(h + 16, 18);
  PutU16(h + 20, 3);  // IEEE float
  PutU16(h + 22, 2);  // channels
  PutU32(h + 24, (uint32_t)rate);  // frames per second
  PutU32(h + 28, (uint32_t)rate * 8);  // bytes per second
  PutU16(h + 32, 8);  // bytes per frame
  PutU16(h + 34, 32);  // bits per sample
  PutU16(h + 36, 0);  // extension size
  memcpy(h + 38, "fact", 4);
  PutU32(h + 42, 4);
  PutU32(h + 46, (uint32_t)frames);
  memcpy(h + 50, "data", 4);
  PutU32(h + 54, (uint32_t)dataBytes);
  if (std::fwrite(h, 1, sizeof(h), mFile) != sizeof(h))
  {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

// Interleaves the two channels as left, right, left, right and narrows them to 32-bit floats. The
// samples go out in the machine's own byte order, unlike the header, so this relies on a
// little-endian machine.
bool WavWriter::Write(const double* left, const double* right, int frames, std::string& error)
{
  if (!mFile || frames < 0 || mWritten + frames > mFrames)
  {
    error = "WAV data beyond the announced length";
    return false;
  }
  // The buffer is a member, so blocks of the same size reuse its memory.
  mScratch.resize((size_t)frames * 2);
  for (int i = 0; i < frames; ++i)
  {
    mScratch[2 * (size_t)i] = (float)left[i];
    mScratch[2 * (size_t)i + 1] = (float)right[i];
  }
  if (std::fwrite(mScratch.data(), sizeof(float), mScratch.size(), mFile) != mScratch.size())
  {
    error = "cannot write the WAV file";
    return false;
  }
  mWritten += frames;
  return true;
}

bool WavWriter::Close(std::string& error)
{
  if (!mFile)
  {
    error = "no WAV file open";
    return false;
  }
  // Compared before closing, but the file is closed in either case.
  const bool complete = mWritten == mFrames;
  const bool closed = std::fclose(mFile) == 0;
  // Cleared before the results are judged, so the destructor cannot close the file a second time
  // after a failure.
  mFile = nullptr;
  if (!complete || !closed)
  {
    error = "cannot complete the WAV file";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Capture of the instrument's MIDI output

MidiLog::MidiLog()
{
  // Add needs no new memory during a run until 65536 events or 262144 bytes have been logged.
  mEvents.reserve(1 << 16);
  mBytes.reserve(1 << 18);
}

void MidiLog::Add(int64_t pos, const uint8_t* bytes, int size)
{
  if (size <= 0 || !bytes) return;
  // The start must be taken before the bytes are appended. It is an index and not a pointer,
  // because mBytes may move when it grows.
  mEvents.push_back({pos, mBytes.size(), size});
  mBytes.insert(mBytes.end(), bytes, bytes + size);
}

void MidiLog::Clear()
{
  mEvents.clear();
  mBytes.clear();
}

// Builds separate events from the shared byte store, in the order they were added. The log itself
// is unchanged.
std::vector<MidiEvent> MidiLog::Events() const
{
  std::vector<MidiEvent> out;
  out.reserve(mEvents.size());
  for (const Entry& e : mEvents)
  {
    MidiEvent ev;
    ev.pos = e.pos;
    ev.bytes.assign(mBytes.begin() + (ptrdiff_t)e.start, mBytes.begin() + (ptrdiff_t)(e.start + (size_t)e.size));
    out.push_back(std::move(ev));
  }
  return out;
}

bool RenderHost::SendMidiOutput(const ideck::IMidiMsg& msg)
{
  // Exactly what a port would be sent: as many bytes as the status byte calls for.
  const int size = ShortMessageSize(msg.mStatus);
  if (size == 0) return false;
  const uint8_t bytes[3] = {msg.mStatus, msg.mData1, msg.mData2};
  // The message's offset counts from the start of its block; adding the block's start gives the
  // position in the run. Offset 10 in the block at 1024 is logged at 1034.
  mLog.Add(mBlockStart + msg.mOffset, bytes, size);
  return true;
}

bool RenderHost::SendSysExOutput(const ideck::ISysEx& msg)
{
  // An empty message is reported as not sent and leaves no entry in the log.
  if (msg.mSize <= 0 || !msg.mData) return false;
  mLog.Add(mBlockStart + msg.mOffset, msg.mData, msg.mSize);
  return true;
}

// ---------------------------------------------------------------------------------------
// Session

Session::Session() : mHost(new RenderHost())
{
  // The cast is unchecked and holds only as long as the host's plug is a Quavermill.
  mPlug = static_cast<Quavermill*>(mHost->GetPlug());
  mMidiScratch.reserve(ideck::SysExData::kMaxSize + 1);
}

Session::~Session() = default;

// Comes before RenderBlock, which takes its length from the mBlock set here. Run also calls it
// before loading a program or bank, so that the parameter reset cannot undo what was loaded.
void Session::Prepare(double rate, int block)
{
  mBlock = block;
  mPlug->OnParamReset(ideck::kReset);
  mPlug->OnActivate(true);
  // Block size and rate are set ahead of OnReset, so the reset finds the values of this run.
  mPlug->SetBlockSize(block);
  mPlug->SetSampleRate(rate);
  mPlug->OnReset();
}

bool Session::LoadProgram(const std::string& path) { return mPlug->LoadPresetFromFXP(path.c_str()); }

bool Session::LoadBank(const std::string& path) { return mPlug->LoadBankFromFXB(path.c_str()); }

bool Session::StartSequencer()
{
  // As the play button starts it.
  mPlug->seqStart();
  return true;
}

void Session::FeedMidi(const uint8_t* bytes, size_t size)
{
  // The callback takes a pointer to a vector, so the raw bytes are copied into one that is kept
  // between calls.
  mMidiScratch.assign(bytes, bytes + size);
  ideck::IDeckAPPHost::MIDICallback(0.0, &mMidiScratch, mHost.get());
}

// Renders a full block of mBlock frames each time, so both buffers must have room for that many,
// even when the caller wants fewer at the end.
void Session::RenderBlock(double* left, double* right)
{
  double* outputs[2] = {left, right};
  // Must come before AppProcess: messages the instrument sends while processing are placed
  // relative to this start.
  mHost->SetBlockStart(mPosition);
  mPlug->AppProcess(nullptr, outputs, mBlock);
  mPosition += mBlock;
}

// ---------------------------------------------------------------------------------------
// Run

int Run(const Options& options, Result& result, std::string& error, bool captureAudio)
{
  result = Result();

  std::vector<MidiEvent> input;
  // Read before the session is built, so a bad event list ends the run before any output file is
  // created.
  if (!options.midiInPath.empty() && !ReadMidiFile(options.midiInPath, input, error)) return kExitError;

  Session session;
  session.Prepare(options.rate, options.block);

  if (!options.programPath.empty() && !session.LoadProgram(options.programPath))
  {
    error = "cannot load the program file '" + options.programPath + "'";
    return kExitError;
  }
  if (!options.bankPath.empty() && !session.LoadBank(options.bankPath))
  {
    error = "cannot load the bank file '" + options.bankPath + "'";
    return kExitError;
  }
  if (options.play && !session.StartSequencer())
  {
    error = "--play: the sequencer cannot be started in this build";
    return kExitError;
  }

  // Rounded to whole frames: 1.5 s at 44100 Hz is 66150. A duration under half a frame gives 0,
  // and the run then renders no block and writes a WAV file without samples.
  const int64_t frames = (int64_t)std::llround(options.seconds * options.rate);
  result.frames = frames;

  WavWriter wav;
  if (!options.wavPath.empty() && !wav.Open(options.wavPath, (int)options.rate, frames, error)) return kExitError;
  if (captureAudio)
  {
    result.left.reserve((size_t)frames);
    result.right.reserve((size_t)frames);
  }

  const int block = options.block;
  std::vector<double> left((size_t)block), right((size_t)block);
  size_t next = 0;
  // Steps by whole blocks: 1000 frames in blocks of 256 start at 0, 256, 512 and 768.
  for (int64_t pos = 0; pos < frames; pos += block)
  {
    // A message reaches the first block that starts at or after its position.
    while (next < input.size() && input[next].pos <= pos)
    {
      // Fed just before its block is rendered, so timing is as coarse as the block: with blocks of
      // 256 a message at 300 waits for the block at 512. One placed after the start of the last
      // block is not fed at all.
      session.FeedMidi(input[next].bytes.data(), input[next].bytes.size());
      ++next;
    }
    session.RenderBlock(left.data(), right.data());
    // The last block may reach past the end, and only its first n frames are kept: at 768 of 1000
    // frames n is 232.
    const int n = (int)std::min<int64_t>(block, frames - pos);
    if (!options.wavPath.empty() && !wav.Write(left.data(), right.data(), n, error)) return kExitError;
    if (captureAudio)
    {
      result.left.insert(result.left.end(), left.begin(), left.begin() + n);
      result.right.insert(result.right.end(), right.begin(), right.begin() + n);
    }
  }
  // Reached only after the whole loop, when the frames written add up to the number given to Open.
  if (!options.wavPath.empty() && !wav.Close(error)) return kExitError;

  // Output of the last block beyond the rendered length is not part of the run.
  for (MidiEvent& ev : session.Output())
    if (ev.pos < frames) result.midiOut.push_back(std::move(ev));
  // Comes last, so if this file cannot be written the WAV file is already complete.
  if (!options.midiOutPath.empty() && !WriteTextFile(options.midiOutPath, FormatMidiText(result.midiOut), error))
    return kExitError;
  return kExitOk;
}

int Main(int argc, char** argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  Options options;
  std::string error;
  if (!ParseArgs(args, options, error))
  {
    // The usage text ends in a newline of its own, so the format adds none after it.
    std::fprintf(stderr, "render: %s\n%s", error.c_str(), Usage());
    return kExitError;
  }
  if (options.help)
  {
    // Help that was asked for goes to standard output and counts as success, while the usage after
    // a bad argument goes to standard error.
    std::fputs(Usage(), stdout);
    return kExitOk;
  }
  Result result;
  const int code = Run(options, result, error);
  if (code != kExitOk) std::fprintf(stderr, "render: %s\n", error.c_str());
  return code;
}

}  // namespace qmrender
