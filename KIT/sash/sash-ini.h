// Settings files in the private-profile style: "[section]" headers and "key=value" lines.
//
// Files are parsed once into a cache of up to 32 files. Every call checks the file on
// disk (modification and change times, size, identity) and re-reads it when another
// writer changed it; a file changed within the last two seconds is always read again, since
// a change within one time-stamp tick leaves its stat unchanged, and parsed again only when
// its bytes differ from those last read or written. Every change is written
// through at once: the whole file is written to a temporary file beside it and renamed
// over it, so the old file stays whole until the new one is complete. Section and key
// names are matched without regard to case and keep the case they were first stored in.
// Written files list sections and keys in case-insensitive order.
//
// A file name without '/' is placed beside the default settings file (see
// SASH_ExtendedAPI "INIFILE"; else <home>/.libSash.ini). All functions may be called from
// any thread; one process-wide lock serialises them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "KIT/sash/sash-types.h"

// Reads one value (section and key given): the stored value with surrounding blanks and
// one pair of matching quotes removed, or def ("" for NULL) when it is missing; at most
// size - 1 characters and a NUL. With section NULL, lists the section names; with key
// NULL, the key names of that section: each name followed by NUL, the list ended by a
// second NUL. Returns the number of characters placed (for a list, without the last NUL).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer, int size,
                              const char* fileName);

// The value as an integer: def when it is missing, empty or not a number (a value that
// reads as 0 must begin with '0').
int GetPrivateProfileInt(const char* section, const char* key, int def, const char* fileName);

// All "key=value" entries of a section, each followed by NUL, the list ended by a second
// NUL. Returns the bytes placed without the last NUL; size - 2 when the list was cut.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);

// Decodes a value written by WritePrivateProfileStruct into count bytes. TRUE only when
// the length, the hexadecimal digits and the checksum all agree.
BOOL GetPrivateProfileStruct(const char* section, const char* key, void* dest, int count, const char* fileName);

// Sets a value (key and value given), removes a key (value NULL) or a whole section (key
// NULL), and writes the file. FALSE for a NULL or empty section, an empty key, names or
// values that a file cannot hold (line breaks and the other control bytes but the tab;
// '=' or a leading '[' in a key; ']' in a section name), and when the file could not be
// written (the file on disk is then unchanged). Setting a value equal to the stored one
// writes nothing.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// Replaces the keys of a section with a list of "key=value" entries (each ended by NUL,
// the list by an empty entry), and writes the file. Entries without '=' or with control
// bytes are skipped. FALSE for a NULL or empty section and when the file could not be
// written.
BOOL WritePrivateProfileSection(const char* section, const char* entries, const char* fileName);

// Stores count bytes as hexadecimal digits followed by a checksum byte. A NULL key or
// source removes the key (or the section for a NULL key).
BOOL WritePrivateProfileStruct(const char* section, const char* key, const void* source, int count,
                               const char* fileName);

// Parses ini text held in memory exactly as a file is read, and returns the text that
// writing the parsed contents back would produce.
std::string SASH_Ini_Normalize(const void* data, size_t size);

// Who is told when a settings file that was read only in part has been saved: before the
// save replaced it, its bytes as read were kept beside it ("<file>.damaged", see
// sash-ini-damaged.h), and the text names the file, what could not be read and the copy.
// Told once per damaged file, on the thread that saved, with no lock of these functions
// held. The handler added last (and not removed) hears it; without one it goes to standard
// error. Returns the handler's id for SASH_Ini_RemoveNoticeHandler.
int SASH_Ini_AddNoticeHandler(std::function<void(const std::string& text)> handler);
void SASH_Ini_RemoveNoticeHandler(int id);

// Why the last save of a file was refused, when its reason is no error number's: the file
// was read only in part and no copy of it could be kept beside it (sash-ini-damaged.h says
// which names, to be moved away). "" otherwise: errno then tells. Callers put this in place
// of strerror(errno) where they tell the user.
std::string SASH_Ini_FailureReason(const char* fileName);

// The number of times a file has been parsed, and written, since the start (for diagnostics
// and tests).
unsigned long long SASH_Ini_LoadCount();
unsigned long long SASH_Ini_WriteCount();

// Holds one file for a run of calls from this thread: the file is checked against the disk
// once, at the start; other threads' calls wait until the run ends; and the run's changes
// are written at its end, at once. Runs may nest; the outermost one writes.
class SASH_IniBatch
{
public:
  explicit SASH_IniBatch(const char* fileName);
  ~SASH_IniBatch();  // ends the run as Commit does
  SASH_IniBatch(const SASH_IniBatch&) = delete;
  SASH_IniBatch& operator=(const SASH_IniBatch&) = delete;

  // Ends the run, writing its changes when it is the outermost. False, with errno, when the
  // file could not be written (the file on disk is then unchanged) or not held at all.
  bool Commit();

private:
  void* mContext = nullptr;
  bool mDone = false;
  bool mResult = true;
};
