// Turning the bytes of one incoming MIDI message into the messages processing takes: short
// messages (IMidiMsg) and SysEx records (SysExData). The MIDI input library normally hands
// over one whole message at a time, but nothing stops a device or a virtual port from
// sending a byte stream: several messages in one go, running status, real-time bytes in
// the middle of a message, stray data bytes, cut-off or oversized SysEx. Everything that
// is whole is delivered in order; everything that is not is dropped. Nothing here
// allocates, locks or throws, so it can run on the MIDI input thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "IDeck/IDeckMidi.h"

namespace ideck {

// The number of data bytes that follow a status byte: 2 or 1 for channel messages, 1, 2
// or 0 for system common messages, 0 for real-time bytes; -1 for SysEx start and for data
// bytes.
constexpr int MidiDataBytes(uint8_t status)
{
  if (status < 0x80 || status == 0xF0) return -1;
  if (status < 0xF0)
  {
    const int kind = status >> 4;
    return (kind == 0xC || kind == 0xD) ? 1 : 2;
  }
  switch (status)
  {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:  // tune request, end of SysEx, undefined and real-time bytes
      return 0;
  }
}

// Splits size bytes into messages, calling onShort(const IMidiMsg&) for each short message
// and onSysEx(const SysExData&) for each SysEx message, in the order they complete (a
// real-time byte inside a message comes out before that message). All offsets are 0.
//
// - Channel messages keep running status: data bytes after a complete channel message
//   start another message of the same status. System messages cancel running status.
// - Real-time bytes (0xF8 and up) are one-byte messages wherever they stand.
// - A SysEx message runs from 0xF0 to 0xF7 and is delivered only when it is terminated
//   and holds at most SysExData::kMaxSize bytes (real-time bytes taken out). One cut off by
//   another status byte or by the end of the input is dropped, and so is a longer one.
// - Data bytes without a status, a lone end-of-SysEx byte and a message that lacks data
//   bytes (cut off by a status byte or by the end of the input) are dropped.
// Returns the number of messages delivered.
template <class OnShort, class OnSysEx>
int SplitMidiInput(const uint8_t* bytes, size_t size, OnShort&& onShort, OnSysEx&& onSysEx)
{
  if (!bytes) return 0;
  int delivered = 0;
  uint8_t running = 0;  // running status: the last channel status byte, 0 for none
  uint8_t status = 0;  // status of the message being collected, 0 for none
  uint8_t data[2] = {0, 0};
  int have = 0;
  int need = 0;

  for (size_t i = 0; i < size; ++i)
  {
    const uint8_t b = bytes[i];
    if (b >= 0xF8)
    {
      onShort(IMidiMsg(0, b, 0, 0));
      ++delivered;
      continue;
    }

    if (b == 0xF0)
    {
      // Whatever was being collected is cut off; SysEx cancels running status.
      status = 0;
      running = 0;
      SysExData rec;
      int n = 0;
      bool oversize = false;
      bool terminated = false;
      rec.mData[n++] = b;
      size_t j = i + 1;
      for (; j < size; ++j)
      {
        const uint8_t c = bytes[j];
        if (c >= 0xF8)
        {
          onShort(IMidiMsg(0, c, 0, 0));
          ++delivered;
          continue;
        }
        if (c >= 0x80 && c != 0xF7) break;  // another status ends the message unterminated
        if (n < SysExData::kMaxSize)
          rec.mData[n++] = c;
        else
          oversize = true;
        if (c == 0xF7)
        {
          terminated = true;
          ++j;
          break;
        }
      }
      if (terminated && !oversize)
      {
        rec.mOffset = 0;
        rec.mSize = n;
        onSysEx(rec);
        ++delivered;
      }
      i = j - 1;  // the loop moves on to the byte that ended the message
      continue;
    }

    if (b >= 0x80)
    {
      // A new status: a message still lacking data bytes is dropped.
      status = 0;
      running = b < 0xF0 ? b : 0;
      need = MidiDataBytes(b);
      if (need == 0)
      {
        if (b != 0xF7)
        {
          onShort(IMidiMsg(0, b, 0, 0));
          ++delivered;
        }
        continue;
      }
      status = b;
      have = 0;
      continue;
    }

    // A data byte.
    if (!status)
    {
      if (!running) continue;  // no status to belong to
      status = running;
      need = MidiDataBytes(status);
      have = 0;
    }
    data[have++] = b;
    if (have == need)
    {
      onShort(IMidiMsg(0, status, data[0], need > 1 ? data[1] : 0));
      ++delivered;
      status = 0;
    }
  }
  return delivered;
}

}  // namespace ideck
