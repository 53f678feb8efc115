// Text as it is shown (KIT_Utf8.h): the one rule for bytes that are not UTF-8, used where the
// editor's renderer draws text and where platform/ hands it to the desktop; the characters
// it shows as offsets into the bytes; and cuts of text that split no character.
#include "KIT/KIT_Utf8.h"

#include <cstring>

namespace {

// The length of the valid start of s (n bytes): up to its first byte that does not begin a
// valid sequence, or n.
size_t ValidPrefix(const unsigned char* s, size_t n)
{
  size_t i = 0;
  while (i < n)
  {
    if (s[i] < 0x80)
    {
      ++i;
      continue;
    }
    char32_t cp;
    const int len = KIT_Utf8Decode(s + i, n - i, cp);
    if (len == 0) return i;
    i += (size_t)len;
  }
  return n;
}

}  // namespace

const char* KIT_Utf8Shown(const char* text, std::string& scratch)
{
  if (!text) return "";
  const auto* s = (const unsigned char*)text;
  const size_t n = strlen(text);
  size_t i = ValidPrefix(s, n);
  if (i == n) return text;
  scratch.assign(text, i);
  while (i < n)
  {
    // The byte stands for its Latin-1 character; the valid run after it is taken as it is.
    KIT_Utf8Append(scratch, s[i++]);
    const size_t run = ValidPrefix(s + i, n - i);
    scratch.append(text + i, run);
    i += run;
  }
  return scratch.c_str();
}

size_t KIT_Utf8ShownCharLength(const char* text, size_t n, size_t at)
{
  if (at >= n) return 0;
  const auto* s = (const unsigned char*)text + at;
  char32_t cp;
  const int len = s[0] < 0x80 ? 1 : KIT_Utf8Decode(s, n - at, cp);
  return len > 0 ? (size_t)len : 1;
}

size_t KIT_Utf8ShownCharStart(const char* text, size_t n, size_t at)
{
  if (at >= n) return n;
  const auto* s = (const unsigned char*)text;
  // Only a continuation byte can lie inside a character: the sequence it belongs to starts
  // at the first other byte before it, when that byte begins a valid sequence reaching it.
  if ((s[at] & 0xC0) != 0x80) return at;
  for (size_t back = 1; back <= 3 && back <= at; ++back)
  {
    if ((s[at - back] & 0xC0) == 0x80) continue;
    return KIT_Utf8ShownCharLength(text, n, at - back) > back ? at - back : at;
  }
  return at;
}

size_t KIT_Utf8ShownByteOffset(const char* text, size_t n, size_t chars)
{
  size_t at = 0;
  for (size_t c = 0; c < chars && at < n; ++c) at += KIT_Utf8ShownCharLength(text, n, at);
  return at;
}

size_t KIT_Utf8ShownCharCount(const char* text, size_t n, size_t at)
{
  size_t chars = 0;
  for (size_t i = 0; i < at && i < n; i += KIT_Utf8ShownCharLength(text, n, i)) ++chars;
  return chars;
}

size_t KIT_Utf8CutLength(const char* text, size_t n, size_t max)
{
  if (n <= max) return n;
  const auto* s = (const unsigned char*)text;
  size_t start = max;
  while (start > 0 && max - start < 3 && (s[start] & 0xC0) == 0x80) --start;
  char32_t cp;
  const int len = KIT_Utf8Decode(s + start, n - start, cp);
  return len > 0 && start + (size_t)len > max ? start : max;
}
