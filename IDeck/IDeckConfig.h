// The plug-in's description and the small enumerations shared by the framework layers.
#pragma once

#include <cstdint>

namespace ideck {

// Direction of a channel, bus or MIDI port.
enum ERoute : int
{
  kInput = 0,
  kOutput = 1
};

// Kind of host binding the plug-in object is built for.
enum EAPI : int
{
  kAPIApp = 5  // the standalone application
};

// Plug-in types: what the processor and the host make of the plug-in.
enum EPlugType : int
{
  kPlugTypeEffect = 0,
  kPlugTypeInstrument = 1,
  kPlugTypeMIDIEffect = 2
};

// The plug-in's description, made by the instrument and passed by value to the framework
// layers. Texts are not owned: they point at strings that outlive the plug-in object
// (string literals of the instrument).
struct Config
{
  int nParams = 0;  // parameter count
  int nPresets = 0;  // preset (program) count
  const char* channelIOStr = "";  // channel-I/O string, e.g. "0-2"
  const char* pluginName = "";
  const char* productName = "";
  const char* makerName = "";
  int32_t version = 0;  // major << 16 | minor << 8 | patch
  int32_t uniqueId = 0;  // four-character code
  int32_t makerId = 0;  // four-character code
  int latency = 0;  // samples
  bool midiIn = false;
  bool midiOut = false;
  bool mpe = false;
  bool stateChunks = false;  // programs and banks saved as state chunks
  int plugType = kPlugTypeEffect;  // EPlugType
  bool hasUI = false;
  int editorWidth = 0;
  int editorHeight = 0;
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  bool hostResize = false;
  const char* bundleId = "";  // reverse-domain identifier of the application
  const char* appGroupId = "";  // reverse-domain identifier of its app group
};

// A four-character code as a big-endian int32 ('thQm' style).
constexpr int32_t FourCC(const char (&c)[5])
{
  return (int32_t)(((uint32_t)(uint8_t)c[0] << 24) | ((uint32_t)(uint8_t)c[1] << 16) | ((uint32_t)(uint8_t)c[2] << 8) |
                   (uint32_t)(uint8_t)c[3]);
}

}  // namespace ideck
