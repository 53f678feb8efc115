// Client side of the MTS-ESP micro-tuning library.
//
// The outside library is opened once, before main, from its standard places. Each instrument
// registers one client and asks it for note frequencies; without the library (or without a
// connected master) the client answers in twelve-tone equal temperament with note 69 at 440 Hz,
// or with a tuning it received as MIDI Tuning Standard system-exclusive data.
//
// Every entry point accepts a NULL client and then answers its equal-tempered fall-back.
// A client is not locked: use one client from one thread at a time.
#pragma once

struct MTSClient;

extern "C" {

// A new client record (registered with the library when one is loaded); never NULL.
MTSClient* MTS_RegisterClient();
// Leaves the library and frees the record; NULL is ignored.
void MTS_DeregisterClient(MTSClient* client);

// True while a master publishes a tuning through the library.
bool MTS_HasMaster(MTSClient* client);
// True when the master wants the note left unplayed. channel -1: no MIDI channel.
bool MTS_ShouldFilterNote(MTSClient* client, char midinote, char midichannel);

// Frequency in Hz of a MIDI note.
double MTS_NoteToFrequency(MTSClient* client, char midinote, char midichannel);
// Retuning of a note as a ratio to, and in semitones from, equal temperament.
double MTS_RetuningAsRatio(MTSClient* client, char midinote, char midichannel);
double MTS_RetuningInSemitones(MTSClient* client, char midinote, char midichannel);
// The MIDI note nearest to a frequency in Hz (notes the master filters are left out).
char MTS_FrequencyToNote(MTSClient* client, double freq, char midichannel);

// Name of the tuning in use: the master's, else the client's own ("12-TET" at first).
const char* MTS_GetScaleName(MTSClient* client);

// Reads MIDI Tuning Standard SysEx messages (any number, each from 0xF0 to 0xF7) into the
// client's own tuning. Malformed data is skipped.
void MTS_ParseMIDIDataU(MTSClient* client, const unsigned char* buffer, int len);
void MTS_ParseMIDIData(MTSClient* client, const unsigned char* buffer, int len);

// Replaces the outside library: closes the one held and opens the library at path instead
// (NULL: the standard places; an empty text: none). True when a library is now loaded.
// For tests and packaging; call it only while no client exists.
bool MTS_LoadLibraryFrom(const char* path);

}  // extern "C"
