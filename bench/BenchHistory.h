// SPDX-License-Identifier: GPL-3.0-or-later
// Generated histories for the benchmarks: a Chromium History with the tables and indexes a
// browser writes, realistic addresses and titles, and two keyword sets to search it with.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace norvik::bench {

// The words, hosts, addresses and titles of a generated history. The same seed gives the same
// vocabulary, so keywords taken from a Words(historySeed) occur in the history it made.
class Words {
 public:
  explicit Words(quint32 seed);

  const std::string& word();  // by Zipf-like frequency
  const std::string& rareWord();
  std::string url();
  std::string title();

  // Keywords that hardly match: mostly words made of syllables the history never uses,
  // every twentieth a long, rare word that does occur.
  QStringList sparseKeywords(int n);
  // Keywords as a user picks them: words and site names that occur in the history, common
  // and less common ones; at 100 of them at least a third of the rows match.
  QStringList realisticKeywords(int n);

 private:
  QRandomGenerator rng_;
  std::vector<std::string> vocabulary_;
  std::vector<double> cumulative_;
  std::vector<std::string> hostWords_;
  std::vector<std::string> hosts_;
};

// The seed of the histories that makeHistory writes.
constexpr quint32 historySeed = 1234;

// Writes a Chromium History of `rows` urls (and one to three visits each), replacing any file
// at `path`: the urls and visits tables with the indexes a browser keeps on them, their pages
// interleaved in the file as a browser's inserts leave them.
void makeHistory(const QString& path, int rows);

}  // namespace norvik::bench
