// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a check that ends the run with a message, and a text made of
// the raw bytes of an input.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer keeps the input that made a check fail.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// Two bytes per UTF-16 unit, little-endian; an odd last byte is left out.
inline QString unitsOf(const uint8_t* data, size_t size) {
  QString text(qsizetype(size / 2), Qt::Uninitialized);
  for (size_t i = 0; i + 1 < size; i += 2)
    text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
  return text;
}
