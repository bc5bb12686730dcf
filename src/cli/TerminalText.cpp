// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalText.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <utility>

#include "platform/platform.h"

namespace norvik {

namespace {

void appendEscape(std::string& out, unsigned char code) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[code >> 4];
  out += hex[code & 15];
}

}  // namespace

void TerminalText::feed(std::string_view in, std::string& out) {
  std::string_view bytes = in;
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(in);
    held_.clear();
    bytes = joined;
  }
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r') {
      if (i + 1 == n) {
        held_.assign(1, '\r');  // a line's end, when an LF follows
        return;
      }
      if (bytes[i + 1] == '\n')
        out += '\r';
      else
        appendEscape(out, b);
    } else if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
      appendEscape(out, b);
    } else if (utf8_ && b == 0xC2) {
      if (i + 1 == n) {
        held_.assign(1, '\xC2');
        return;
      }
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        appendEscape(out, next);  // the C1 character's code point
        ++i;
      } else {
        out += char(b);
      }
    } else {
      out += char(b);
    }
  }
}

void TerminalText::finish(std::string& out) {
  for (const char c : std::exchange(held_, {})) appendEscape(out, static_cast<unsigned char>(c));
}

std::string terminalText(std::string_view bytes) {
  TerminalText text(platform::ansiIsUtf8());
  std::string out;
  text.feed(bytes, out);
  text.finish(out);
  return out;
}

bool isTerminal(std::FILE* f) {
#ifdef _WIN32
  return _isatty(_fileno(f));
#else
  return ::isatty(::fileno(f));
#endif
}

TerminalDevice::TerminalDevice(QIODevice* out) : out_(out), text_(platform::ansiIsUtf8()) {
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool TerminalDevice::writeAll(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const qint64 n = out_->write(bytes.data() + done, qint64(bytes.size() - done));
    if (n <= 0) {
      setErrorString(out_->errorString());
      return false;
    }
    done += size_t(n);
  }
  return true;
}

qint64 TerminalDevice::writeData(const char* data, qint64 size) {
  escaped_.clear();
  text_.feed(std::string_view(data, size_t(size)), escaped_);
  return writeAll(escaped_) ? size : -1;
}

bool TerminalDevice::finish() {
  escaped_.clear();
  text_.finish(escaped_);
  return writeAll(escaped_);
}

}  // namespace norvik
