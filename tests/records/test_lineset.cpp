// SPDX-License-Identifier: GPL-3.0-or-later
// The set of lines seen by duplicate removal: a line is new exactly when no equal line (same
// kind, same bytes) came before, whatever the hashes do and wherever the bytes are kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/LineSet.h"

namespace norvik {
namespace {

// Hashes that make lines collide: every line the same hash, or the same top 32 bits (which
// place a line in the table and are all it keeps of the hash).
std::uint64_t sameHash(std::string_view, std::uint64_t) {
  return 0x1234567890ABCDEFULL;
}
std::uint64_t sameTopBits(std::string_view bytes, std::uint64_t seed) {
  return (0x9ABCDEF0ULL << 32) | (LineSet::hashBytes(bytes, seed) & 0xFFFFFFFFULL);
}

// Lines that differ in one byte only (the first, the last, one in the middle), in length only,
// in kind only, long ones that differ only past the first pieces a comparison reads, the empty
// line; each more than once, in a shuffled order.
std::vector<std::pair<char, std::string>> linesToAdd() {
  std::vector<std::pair<char, std::string>> lines;
  const std::string base = "kw;A page title;http://site.example/page;0\r\n";
  for (size_t at : {size_t(0), base.size() / 2, base.size() - 1}) {
    for (char c : {'a', 'b', ';', '\0', '\xFF'}) {
      std::string s = base;
      s[at] = c;
      lines.emplace_back('\1', s);
    }
  }
  lines.emplace_back('\1', base);
  lines.emplace_back('\2', base);  // the same bytes, another kind
  lines.emplace_back('\1', base.substr(0, base.size() - 1));
  lines.emplace_back('\1', base + "x");
  lines.emplace_back('\1', "");
  lines.emplace_back('\2', "");
  for (char c : {'x', 'y'}) {
    std::string longLine(10000, 'l');
    longLine.back() = c;
    lines.emplace_back('\1', longLine);
    longLine.back() = 'l';
    longLine[5000] = c;
    lines.emplace_back('\1', longLine);
  }
  QRandomGenerator rng(5);
  for (int i = 0; i < 3000; ++i)
    lines.emplace_back('\1', "line " + std::to_string(rng.bounded(1500)) + "\r\n");
  std::vector<std::pair<char, std::string>> twice = lines;
  twice.insert(twice.end(), lines.begin(), lines.end());
  for (size_t i = twice.size() - 1; i > 0; --i) std::swap(twice[i], twice[rng.bounded(int(i + 1))]);
  return twice;
}

TEST(LineSet, ALineIsNewExactlyWhenNoEqualLineCameBeforeWhateverTheHashesAndTheStorage) {
  QTemporaryDir dir;
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  const std::string missing = folder + "/missing";
  const struct {
    const char* what;
    LineSet::Hash hash;
    size_t memoryBytes;
    std::string folder;
    bool inFile;  // the arena goes to the file
  } cases[] = {
      {"own hash, in memory", &LineSet::hashBytes, size_t(1) << 30, folder, false},
      {"every hash alike, in memory", &sameHash, size_t(1) << 30, folder, false},
      {"the same top bits, in memory", &sameTopBits, size_t(1) << 30, folder, false},
#ifndef _WIN32  // the arena stays in memory there
      {"own hash, in the file", &LineSet::hashBytes, 0, folder, true},
      {"every hash alike, in the file", &sameHash, 0, folder, true},
      {"the same top bits, half in the file", &sameTopBits, 4096, folder, true},
#endif
      {"every hash alike, no file can be made", &sameHash, 0, missing, false},
      {"own hash, no folder given", &LineSet::hashBytes, 0, {}, false},
  };
  const auto lines = linesToAdd();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LineSet set({c.hash, c.memoryBytes, c.folder});
    std::set<std::pair<char, std::string>> seen;
    size_t wrong = 0;
    for (const auto& [kind, bytes] : lines) {
      const bool expected = seen.insert({kind, bytes}).second;
      if (set.insert(kind, bytes) != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(set.size(), seen.size());
    EXPECT_EQ(set.bytesInFile() > 0, c.inFile);
    // The file has no name: nothing is left in the folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
}

TEST(LineSet, KeepsAFewBytesOfMemoryPerLineOnceTheLinesGoToTheFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the arena stays in memory there";
#else
  QTemporaryDir dir;
  LineSet set({&LineSet::hashBytes, 1 << 16, QFile::encodeName(dir.path()).toStdString()});
  const std::string tail(200, 't');
  for (int i = 0; i < 20000; ++i) ASSERT_TRUE(set.insert('\1', std::to_string(i) + tail));
  for (int i = 0; i < 20000; i += 7) ASSERT_FALSE(set.insert('\1', std::to_string(i) + tail));
  // 4 MB of lines: all but the last budget's worth lie in the file.
  EXPECT_LE(set.bytesInMemory(), size_t(1) << 16);
  EXPECT_GE(set.bytesInFile(), 20000u * 200u - (1u << 16));
#endif
}

}  // namespace
}  // namespace norvik
