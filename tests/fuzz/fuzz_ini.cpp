// Parses arbitrary bytes as a settings file through the real parser, twice: from memory
// (the written form must read back as itself) and from a file through the cached
// functions, including a write back, which keeps a file that could not be read whole beside
// it byte for byte, and a read of what was written.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KIT/sash/sash-ini.h"

namespace {

const std::string& Folder()
{
  // Never destroyed: the exit handler below still needs it.
  static const std::string* folder = [] {
    // Memory-backed when possible: every input is written and saved (with fsync) once.
    char tmpl[] = "/dev/shm/qm_fuzz_ini_XXXXXX";
    char fallback[] = "/tmp/qm_fuzz_ini_XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) made = mkdtemp(fallback);
    if (!made) abort();
    return new std::string(made);
  }();
  return *folder;
}

void RemoveFolder()
{
  unlink((Folder() + "/fuzz.ini").c_str());
  unlink((Folder() + "/fuzz.ini.damaged").c_str());
  rmdir(Folder().c_str());
}

std::string ReadBytes(const std::string& path)
{
  FILE* r = fopen(path.c_str(), "rb");
  if (!r) abort();
  std::string bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), r)) > 0) bytes.append(chunk, n);
  fclose(r);
  return bytes;
}

std::vector<std::string> Names(const char* section, const std::string& file)
{
  std::vector<char> buf(65536);
  GetPrivateProfileString(section, nullptr, nullptr, buf.data(), (int)buf.size(), file.c_str());
  std::vector<std::string> names;
  for (const char* p = buf.data(); *p; p += strlen(p) + 1) names.emplace_back(p);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // The written form is a fixed point of parsing.
  std::string once = SASH_Ini_Normalize(data, size);
  std::string twice = SASH_Ini_Normalize(once.data(), once.size());
  if (once != twice) abort();

  static const bool cleanup = atexit(RemoveFolder) == 0;
  (void)cleanup;
  const std::string file = Folder() + "/fuzz.ini";
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size) fwrite(data, 1, size, f);
  fclose(f);

  char small[8];
  char value[512];
  for (const std::string& section : Names(nullptr, file))
  {
    for (const std::string& key : Names(section.c_str(), file))
    {
      GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof(value), file.c_str());
      GetPrivateProfileString(section.c_str(), key.c_str(), "", small, sizeof(small), file.c_str());
      GetPrivateProfileInt(section.c_str(), key.c_str(), 0, file.c_str());
      unsigned char bytes[4];
      GetPrivateProfileStruct(section.c_str(), key.c_str(), bytes, 4, file.c_str());
    }
    GetPrivateProfileSection(section.c_str(), small, sizeof(small), file.c_str());
    GetPrivateProfileSection(section.c_str(), value, sizeof(value), file.c_str());
  }

  // A write keeps everything the file held and adds the value.
  if (!WritePrivateProfileString("fuzz", "key", "value", file.c_str())) abort();
  if (GetPrivateProfileString("FUZZ", "KEY", "", value, sizeof(value), file.c_str()) != 5 ||
      strcmp(value, "value") != 0)
    abort();
  const std::string written = ReadBytes(file);
  if (SASH_Ini_Normalize(written.data(), written.size()) != written) abort();
  // A file that could not be read whole is kept beside it as it was.
  const std::string copy = file + ".damaged";
  if (access(copy.c_str(), F_OK) == 0)
  {
    if (ReadBytes(copy) != std::string(reinterpret_cast<const char*>(data), size)) abort();
    unlink(copy.c_str());
  }
  unlink(file.c_str());
  return 0;
}
