// SPDX-License-Identifier: GPL-3.0-or-later
// Text conversions and wildcard matching shared by the Windows and POSIX implementations.
#include "platform/platform.h"

#include <cstddef>

namespace norvik::platform {

namespace {

// Simple one-to-one upper-casing of one UTF-16 unit: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic, which covers the file names the mask is used on in practice.
char16_t upperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 32);
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, except the 0x139..0x148 and
    // 0x179..0x17E runs, which are odd upper, even lower.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (oddUpper) return (c % 2 == 0) ? char16_t(c - 1) : c;
    return (c % 2 == 1) ? char16_t(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
  return c;
}

bool matchFrom(const Text& mask, std::size_t m, const Text& name, std::size_t n) {
  // Iterative glob match with one backtrack point for the last "*".
  std::size_t starM = Text::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == u'?' || upperUnit(mask[m]) == upperUnit(name[n]))) {
      ++m;
      ++n;
    } else if (starM != Text::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the same code point, as
// Windows' own conversion does.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendCodePoint(Text& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(char16_t(cp));
  } else {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

bool equalsAsciiNoCase(const Text& a, const Text& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  return true;
}

bool wildcardMatch(const Text& mask, const Text& name) {
  return matchFrom(mask, 0, name, 0);
}

namespace {

// UTF-8 to UTF-16. A byte that is not part of valid UTF-8 becomes `invalid(byte)`.
template <class Invalid>
Text decodeUtf8(const char* bytes, std::size_t size, bool* valid, Invalid&& invalid) {
  Text out;
  out.reserve(size);
  bool ok = true;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07, min = 0x10000;
    }
    bool good = len > 0 && i + len <= size;
    for (int k = 1; good && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        good = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (good && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) good = false;
    if (!good) {
      ok = false;
      out.push_back(invalid(b));
      ++i;
      continue;
    }
    appendCodePoint(out, cp);
    i += len;
  }
  if (valid) *valid = ok;
  return out;
}

// UTF-16 to UTF-8. A lone surrogate becomes the bytes of `lone(unit)` when that is below
// 0x100 (a byte of its own), else the UTF-8 of U+FFFD.
template <class Lone>
std::string encodeUtf8(const Text& text, Lone&& lone) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      const char32_t byte = lone(char16_t(cp));
      if (byte < 0x100) {
        out.push_back(char(byte));
        continue;
      }
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// A byte that is not part of valid UTF-8 in a file name is always 0x80 or above; it is kept
// as the lone surrogate U+DC80..U+DCFF, which valid UTF-8 never gives.
constexpr char16_t escapeBase = 0xDC00;

}  // namespace

Text fromUtf8(const std::string& bytes, bool* valid) {
  return fromUtf8(bytes.data(), bytes.size(), valid);
}

Text fromUtf8(const char* bytes, std::size_t n, bool* valid) {
  return decodeUtf8(bytes, n, valid, [](unsigned char) { return char16_t(0xFFFD); });
}

std::size_t utf8PieceLength(const char* bytes, std::size_t n) {
  // Only a lead byte among the last three can begin a sequence that the piece cuts short;
  // the latest one is the one that matters. Everything before it decodes alike either way.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char b = p[n - back];
    if (b < 0x80) break;               // ASCII: nothing goes on past it
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = (b & 0xE0) == 0xC0   ? 2
                               : (b & 0xF0) == 0xE0 ? 3
                               : (b & 0xF8) == 0xF0 ? 4
                                                    : 1;
    return length > back ? n - back : n;
  }
  return n;
}

std::string toUtf8(const Text& text) {
  return encodeUtf8(text, [](char16_t) { return char32_t(0x100); });
}

Text fromFileName(const std::string& bytes) {
  return decodeUtf8(bytes.data(), bytes.size(), nullptr,
                    [](unsigned char b) { return char16_t(escapeBase + b); });
}

std::string toFileName(const Text& text) {
  return encodeUtf8(text, [](char16_t unit) {
    return unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF ? char32_t(unit - escapeBase)
                                                                  : char32_t(0x100);
  });
}

Text fromWindows1252(const std::string& bytes) {
  return fromWindows1252(bytes.data(), bytes.size());
}

Text fromWindows1252(const char* bytes, std::size_t n) {
  Text out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    out.push_back(b >= 0x80 && b < 0xA0 ? cp1252High[b - 0x80] : b);
  }
  return out;
}

}  // namespace norvik::platform
