// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches a terminal: the control characters of titles, addresses and file names shown as
// escapes, so that none of them can move the cursor, set a title or ring the bell. Files and
// pipes get the bytes unchanged.
#pragma once

#include <QIODevice>

#include <cstdio>
#include <string>
#include <string_view>

namespace norvik {

// Escapes every control character of a byte stream: C0 but tab and line feed (a CR is kept
// before an LF, where it ends a line), DEL, and, in UTF-8, the C1 characters U+0080 to U+009F,
// each as "\x1b" (two lower-case hex digits, of the code point). An ESC sequence is left as
// text that way: its ESC is escaped. The bytes may come in pieces: a CR or a C2 byte at the
// end of a piece waits for the next one.
class TerminalText {
 public:
  // `utf8`: whether the text is UTF-8, where C1 characters are two bytes.
  explicit TerminalText(bool utf8) : utf8_(utf8) {}
  void feed(std::string_view in, std::string& out);
  // What is still held, escaped as it stands.
  void finish(std::string& out);

 private:
  bool utf8_;
  std::string held_;
};

// The whole bytes escaped as TerminalText escapes them, in the system's text (UTF-8 where the
// code page is).
std::string terminalText(std::string_view bytes);

// Whether the stream is a terminal.
bool isTerminal(std::FILE* f);

// A device that writes what it is given to another, escaped as TerminalText escapes it.
class TerminalDevice : public QIODevice {
 public:
  explicit TerminalDevice(QIODevice* out);
  bool isSequential() const override { return true; }
  // Writes what is still held; false when the write fails.
  bool finish();

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  bool writeAll(const std::string& bytes);

  QIODevice* out_;
  TerminalText text_;
  std::string escaped_;
};

}  // namespace norvik
