// UTF-8 decoding and encoding of one code point, strict: overlong forms, surrogates and code
// points past U+10FFFF are not UTF-8. Text from outside (file names, keys, the clipboard) is
// checked with it before it is shown or edited; KIT_Utf8Shown is the one rule by which text
// that is not UTF-8 is shown (KIT_Utf8.cpp).
#pragma once

#include <cstddef>
#include <string>

// Decodes the code point at s (at most n bytes) into cp: its length in bytes, or 0 when the
// bytes there are not UTF-8.
inline int KIT_Utf8Decode(const unsigned char* s, size_t n, char32_t& cp)
{
  if (n == 0) return 0;
  const unsigned char c = s[0];
  const int len = c < 0x80                   ? 1
                  : (c >= 0xC2 && c <= 0xDF) ? 2
                  : (c >= 0xE0 && c <= 0xEF) ? 3
                  : (c >= 0xF0 && c <= 0xF4) ? 4
                                             : 0;
  if (len == 0 || (size_t)len > n) return 0;
  cp = len == 1 ? c : (char32_t)(c & (0x7F >> len));
  for (int i = 1; i < len; ++i)
  {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (s[i] & 0x3F);
  }
  static const char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kShortest[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  return len;
}

// Appends the UTF-8 form of cp (U+FFFD for a surrogate or a value past U+10FFFF).
inline void KIT_Utf8Append(std::string& out, char32_t cp)
{
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80)
    out += (char)cp;
  else if (cp < 0x800)
    out += {(char)(0xC0 | cp >> 6), (char)(0x80 | (cp & 0x3F))};
  else if (cp < 0x10000)
    out += {(char)(0xE0 | cp >> 12), (char)(0x80 | (cp >> 6 & 0x3F)), (char)(0x80 | (cp & 0x3F))};
  else
    out += {(char)(0xF0 | cp >> 18), (char)(0x80 | (cp >> 12 & 0x3F)), (char)(0x80 | (cp >> 6 & 0x3F)),
            (char)(0x80 | (cp & 0x3F))};
}

// Text as it is shown: valid UTF-8 as it is, and each byte that does not begin a valid
// sequence as its Latin-1 character (U+0080 to U+00FF), which is what older tools meant by
// the names they wrote. The text ends at its first NUL; null is the empty text. Answers text
// itself when it is valid (nothing copied), else the shown form, kept in scratch. Called
// where the editor's renderer draws text and where platform/ hands text to the desktop; the
// bytes themselves are never changed.
const char* KIT_Utf8Shown(const char* text, std::string& scratch);

// The same, as a string of its own.
inline std::string KIT_Utf8Shown(const std::string& text)
{
  std::string shown;
  const char* p = KIT_Utf8Shown(text.c_str(), shown);
  if (p != shown.c_str()) shown = p;
  return shown;
}

// The characters of shown text, as offsets into the bytes: each character is a valid
// sequence or one byte that is not UTF-8 (KIT_Utf8Shown's rule). Offsets given are clamped
// to n.
// The length of the character that starts at byte at: 1 to 4, 0 at the end.
size_t KIT_Utf8ShownCharLength(const char* text, size_t n, size_t at);
// The start of the character that byte at lies in (at itself at a character's start).
size_t KIT_Utf8ShownCharStart(const char* text, size_t n, size_t at);
// The byte offset of character index chars (n past the last), and the reverse: the number
// of characters before byte at, a character that at lies in counted whole.
size_t KIT_Utf8ShownByteOffset(const char* text, size_t n, size_t chars);
size_t KIT_Utf8ShownCharCount(const char* text, size_t n, size_t at);

// Where to cut text (n bytes) to at most max bytes without splitting a valid UTF-8 sequence:
// max, or the start of the sequence that max falls inside; n when the text is no longer.
size_t KIT_Utf8CutLength(const char* text, size_t n, size_t max);
