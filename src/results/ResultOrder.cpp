// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultOrder.h"

#include <QChar>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

#include "records/ExportFormats.h"
#include "records/RecordFormat.h"
#include "results/Threads.h"
#include "scan/KeywordMatcher.h"
#include "text/Text.h"

namespace norvik {

SortKey sortKey(const CompactRow& row, int column) {
  switch (column) {
    case 0:  // "Type": the keyword
      return {row.keyword->bytes, 0, false};
    case 1:  // "Title"
      return {row.title(), 0, false};
    case 2:  // "URL"
      return {row.url(), 0, false};
    case 3:    // "Last visit"
    case 4: {  // "Visits"
      // A row without the value (loaded from a dump file, or a store that keeps none) sorts
      // before every value, as an empty text does.
      const std::optional<qint64> value = column == 3 ? row.lastVisit() : row.visits();
      return {{}, value ? *value : std::numeric_limits<std::int64_t>::min(), true};
    }
    case 5: {  // "Profile"
      const RowStore* store = row.store();
      if (!store) return {};
      return {std::string_view(store->profileUtf8.constData(), size_t(store->profileUtf8.size())),
              0, false};
    }
    default:
      return {};
  }
}

namespace {

// The code point at p[i] (advancing i); a byte that begins no sequence stands for itself.
char32_t nextCodePoint(const unsigned char* p, size_t n, size_t& i) {
  const unsigned c = p[i];
  auto cont = [&](size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
  if (c >= 0xC0 && c < 0xE0 && cont(i + 1)) {
    const char32_t u = ((c & 0x1F) << 6) | (p[i + 1] & 0x3F);
    i += 2;
    return u;
  }
  if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
    const char32_t u = ((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    i += 3;
    return u;
  }
  if (c >= 0xF0 && c < 0xF8 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    const char32_t u = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                       (p[i + 3] & 0x3F);
    i += 4;
    return u;
  }
  ++i;
  return c;
}

// A character folded as upperText folds it: its simple upper-case mapping where that keeps
// its number of UTF-16 units.
char32_t foldCodePoint(char32_t c) {
  if (c < 0x80) return asciiUpper(char16_t(c));
  if (c > 0x10FFFF) return c;
  const char32_t up = QChar::toUpper(c);
  return QChar::requiresSurrogates(up) == QChar::requiresSurrogates(c) ? up : c;
}

bool isAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

// The ASCII letters of eight ASCII bytes upper-cased at once.
std::uint64_t upperAscii8(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  const std::uint64_t geA = x + (0x80 - 'a') * ones;  // high bit: byte >= 'a'
  const std::uint64_t gtZ = x + (0x7F - 'z') * ones;  // high bit: byte > 'z'
  const std::uint64_t lower = geA & ~gtZ & (0x80 * ones);
  return x - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

}  // namespace

int compareSortTexts(std::string_view a, std::string_view b) {
  const auto* p = reinterpret_cast<const unsigned char*>(a.data());
  const auto* q = reinterpret_cast<const unsigned char*>(b.data());
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (p[i] < 0x80 && q[j] < 0x80) {
      const char16_t x = asciiUpper(char16_t(p[i++]));
      const char16_t y = asciiUpper(char16_t(q[j++]));
      if (x != y) return x < y ? -1 : 1;
      continue;
    }
    const char32_t x = foldCodePoint(nextCodePoint(p, a.size(), i));
    const char32_t y = foldCodePoint(nextCodePoint(q, b.size(), j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

int compareRows(const CompactRow& a, const CompactRow& b, int column) {
  const SortKey x = sortKey(a, column);
  const SortKey y = sortKey(b, column);
  if (x.isNumber || y.isNumber) {
    if (x.isNumber != y.isNumber) return x.isNumber ? -1 : 1;
    return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
  }
  return compareSortTexts(x.text, y.text);
}

namespace {

// One row in the sort: eight bytes of its folded key at the depth being sorted (big-endian,
// so that they compare as the bytes do), what is left of the key (more than eight bytes:
// all ones), and its place among the rows sorted.
struct Item {
  std::uint64_t key;
  std::uint32_t tail;
  std::uint32_t at;
};

struct Source {
  const char* bytes;      // the folded key, or the raw one when `raw`
  std::uint32_t size;     // in bytes
  std::uint32_t raw;      // ASCII bytes that still need their letters upper-cased
  std::string_view text;  // the key as the row holds it
};

constexpr std::uint32_t moreTail = 0xFFFFFFFFu;

void fetch(Item& item, const Source& s, size_t depth, bool descending) {
  std::uint64_t key = 0;
  std::uint32_t tail = 0;
  if (depth < s.size) {
    const size_t left = s.size - depth;
    unsigned char buf[8] = {};
    std::memcpy(buf, s.bytes + depth, std::min<size_t>(8, left));
    for (unsigned char b : buf) key = (key << 8) | b;
    if (s.raw) key = upperAscii8(key);
    tail = left > 8 ? moreTail : std::uint32_t(left);
  }
  item.key = descending ? ~key : key;
  item.tail = descending ? ~tail : tail;
}

bool itemLess(const Item& x, const Item& y) {
  if (x.key != y.key) return x.key < y.key;
  if (x.tail != y.tail) return x.tail < y.tail;
  return x.at < y.at;
}

}  // namespace

void sortOrdinals(std::vector<int>& ordinals, const ResultRows& rows, int column, bool descending) {
  const size_t n = ordinals.size();
  if (n < 2) return;
  std::vector<Item> items(n);

  // Numbers: one pass, the number's bits as its key.
  if (sortKey(rows.at(ordinals[0]), column).isNumber) {
    for (size_t i = 0; i < n; ++i) {
      const SortKey k = sortKey(rows.at(ordinals[i]), column);
      const std::uint64_t key = std::uint64_t(k.number) ^ (std::uint64_t(1) << 63);
      items[i] = {descending ? ~key : key, 0, std::uint32_t(i)};
    }
    std::sort(items.begin(), items.end(), itemLess);
    std::vector<int> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = ordinals[items[i].at];
    ordinals.swap(out);
    return;
  }

  // The keys: an ASCII key is read where it lies, its letters upper-cased as it is read; any
  // other is folded once into a buffer. The rows are visited in append order, the order of
  // their bytes in memory, a part of them on each of a few threads.
  const size_t cores = sharedThreads();
  std::vector<Source> sources(n);
  const size_t parts = n < (1 << 16) ? 1 : cores;
  std::vector<std::string> folded(parts);
  auto readKeys = [&](size_t part) {
    const size_t from = n * part / parts, to = n * (part + 1) / parts;
    std::string& buffer = folded[part];
    std::vector<std::pair<size_t, size_t>> foldedAt;  // a folded key's row and its offset
    for (size_t i = from; i < to; ++i) {
      const std::string_view text = sortKey(rows.at(ordinals[i]), column).text;
      if (isAscii(text)) {
        sources[i] = {text.data(), std::uint32_t(text.size()), 1, text};
        continue;
      }
      const size_t start = buffer.size();
      const auto* p = reinterpret_cast<const unsigned char*>(text.data());
      for (size_t k = 0; k < text.size();)
        appendCodePoint(buffer, foldCodePoint(nextCodePoint(p, text.size(), k)));
      sources[i] = {nullptr, std::uint32_t(buffer.size() - start), 0, text};
      foldedAt.emplace_back(i, start);
    }
    for (const auto& [i, start] : foldedAt) sources[i].bytes = buffer.data() + start;
    for (size_t i = from; i < to; ++i) {
      items[i].at = std::uint32_t(i);
      fetch(items[i], sources[i], 0, descending);
    }
  };
  runParts(parts, readKeys);

  // Runs of rows whose keys agree so far are sorted on the next eight bytes, until no two
  // agree; rows whose folded keys are equal are then put in the order of their bytes.
  struct Run {
    size_t begin, end, depth;
  };
  const std::uint32_t more = descending ? ~moreTail : moreTail;
  auto sortRun = [&](const Run run, bool shared) {
    const auto first = items.begin() + std::ptrdiff_t(run.begin);
    const auto last = items.begin() + std::ptrdiff_t(run.end);
    if (std::is_sorted(first, last, itemLess)) return;
    const size_t size = run.end - run.begin;
    if (!shared || cores < 2 || size < (1 << 17)) {
      std::sort(first, last, itemLess);
      return;
    }
    // A large run: its quarters sorted side by side, then merged.
    std::vector<size_t> cut(cores + 1);
    for (size_t c = 0; c <= cores; ++c) cut[c] = run.begin + size * c / cores;
    runParts(cores, [&](size_t c) {
      std::sort(items.begin() + std::ptrdiff_t(cut[c]), items.begin() + std::ptrdiff_t(cut[c + 1]),
                itemLess);
    });
    for (size_t width = 1; width < cores; width *= 2)
      for (size_t c = 0; c + width < cores; c += 2 * width)
        std::inplace_merge(
            items.begin() + std::ptrdiff_t(cut[c]), items.begin() + std::ptrdiff_t(cut[c + width]),
            items.begin() + std::ptrdiff_t(cut[std::min(cores, c + 2 * width)]), itemLess);
  };
  auto refine = [&](const Run run, std::vector<Run>& deeper, bool shared) {
    sortRun(run, shared);
    for (size_t b = run.begin; b < run.end;) {
      size_t e = b + 1;
      while (e < run.end && items[e].key == items[b].key && items[e].tail == items[b].tail) ++e;
      if (e - b > 1) {
        if (items[b].tail == more) {
          const size_t depth = run.depth + 8;
          auto fetchRange = [&](size_t from, size_t to) {
            constexpr size_t ahead = 12;
            for (size_t k = from; k < to; ++k) {
#if defined(__GNUC__) || defined(__clang__)
              // Two steps ahead: a row's source first, then the bytes it points at.
              if (k + 2 * ahead < to) __builtin_prefetch(&sources[items[k + 2 * ahead].at]);
              if (k + ahead < to) __builtin_prefetch(sources[items[k + ahead].at].bytes + depth);
#endif
              fetch(items[k], sources[items[k].at], depth, descending);
            }
          };
          if (shared && cores > 1 && e - b >= (1 << 17)) {
            runParts(cores, [&](size_t c) {
              fetchRange(b + (e - b) * c / cores, b + (e - b) * (c + 1) / cores);
            });
          } else {
            fetchRange(b, e);
          }
          deeper.push_back({b, e, depth});
        } else {
          // Equal when folded: the bytes decide, and equal bytes keep the append order (the
          // order they are in). Mostly they are the same bytes: the same title found again.
          const std::string_view same = sources[items[b].at].text;
          bool differ = false;
          for (size_t k = b + 1; k < e && !differ; ++k) differ = sources[items[k].at].text != same;
          if (differ)
            std::stable_sort(items.begin() + std::ptrdiff_t(b), items.begin() + std::ptrdiff_t(e),
                             [&](const Item& x, const Item& y) {
                               const std::string_view a = sources[x.at].text;
                               const std::string_view c = sources[y.at].text;
                               return descending ? c < a : a < c;
                             });
        }
      }
      b = e;
    }
  };
  auto finish = [&](Run run) {
    std::vector<Run> stack{run};
    while (!stack.empty()) {
      const Run r = stack.back();
      stack.pop_back();
      refine(r, stack, false);
    }
  };
  // The first eight bytes on this thread; the runs they leave are independent of each other,
  // and a few threads share them.
  std::vector<Run> runs;
  refine({0, n, 0}, runs, true);
  // Keys that all begin alike (addresses: "https://www.") leave one run: it is refined on all
  // threads until it splits.
  while (runs.size() == 1 && runs[0].end - runs[0].begin >= (1 << 16)) {
    const Run whole = runs[0];
    runs.clear();
    refine(whole, runs, true);
  }
  size_t left = 0;
  for (const Run& r : runs) left += r.end - r.begin;
  const size_t threads = std::min(threadsFor(left, 1 << 16), runs.size());
  if (threads <= 1) {
    for (const Run& r : runs) finish(r);
  } else {
    // The largest runs first, so that no thread is left with a large one at the end.
    std::sort(runs.begin(), runs.end(),
              [](const Run& x, const Run& y) { return x.end - x.begin > y.end - y.begin; });
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next.fetch_add(1)) < runs.size();) finish(runs[i]);
    };
    runParts(threads, [&](size_t) { work(); });
  }
  std::vector<int> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = ordinals[items[i].at];
  ordinals.swap(out);
}

void mergeSorted(std::vector<int>& sorted, const std::vector<int>& added, const ResultRows& rows,
                 int column, bool descending) {
  if (added.empty()) return;
  // `b` comes before `a`: only when its key is strictly before, so that ties keep the rows
  // already there first.
  auto before = [&](int b, int a) {
    const int c = compareRows(rows.at(b), rows.at(a), column);
    return descending ? c > 0 : c < 0;
  };
  std::vector<int> out;
  out.reserve(sorted.size() + added.size());
  size_t at = 0;
  for (const int row : added) {
    // The first row already there that this one comes before; a binary search from the
    // place of the last one, since the added rows are in order too.
    const auto it = std::upper_bound(sorted.begin() + std::ptrdiff_t(at), sorted.end(), row,
                                     [&](int r, int s) { return before(r, s); });
    const size_t to = size_t(it - sorted.begin());
    out.insert(out.end(), sorted.begin() + std::ptrdiff_t(at), it);
    out.push_back(row);
    at = to;
  }
  out.insert(out.end(), sorted.begin() + std::ptrdiff_t(at), sorted.end());
  sorted.swap(out);
}

RowFilter::RowFilter(const QString& text, VisitRange range) : text_(text), range_(range) {
  // The list shows a ";" of a title or an address as "\comma\": so does the filter's text.
  const QString field = recordField(text);
  folded_ = upperText(field);
  matcher_ = std::make_unique<KeywordMatcher>(QStringList{field});
}

RowFilter::~RowFilter() = default;

bool RowFilter::narrows(const RowFilter& wider) const {
  return !wider.folded_.isEmpty() && folded_.contains(wider.folded_);
}

void RowFilter::test(const ResultRows& rows, qsizetype first, std::vector<uint8_t>& pass,
                     bool onlyPassed) const {
  const size_t begin = size_t(first);
  const size_t n = size_t(rows.size()) - std::min(begin, size_t(rows.size()));
  auto work = [&](size_t from, size_t to) {
    KeywordSearch search(*matcher_);
    // Whether each keyword holds the text, by the keyword's address: a small table of its
    // own, since a row asks once and a list has few keywords.
    std::vector<std::pair<const RowKeyword*, bool>> keywordHolds(256, {nullptr, false});
    size_t keywordsSeen = 0;
    auto holdsKeyword = [&](const RowKeyword* keyword) {
      for (;;) {
        size_t mask = keywordHolds.size() - 1;
        size_t at = (reinterpret_cast<std::uintptr_t>(keyword) >> 4) * 0x9E3779B97F4A7C15ull >> 40;
        for (at &= mask; keywordHolds[at].first; at = (at + 1) & mask)
          if (keywordHolds[at].first == keyword) return keywordHolds[at].second;
        if (2 * (keywordsSeen + 1) > keywordHolds.size()) {  // kept at most half full
          std::vector<std::pair<const RowKeyword*, bool>> old(keywordHolds.size() * 2,
                                                              {nullptr, false});
          old.swap(keywordHolds);
          keywordsSeen = 0;
          mask = keywordHolds.size() - 1;
          for (const auto& [k, v] : old) {
            if (!k) continue;
            size_t slot = (reinterpret_cast<std::uintptr_t>(k) >> 4) * 0x9E3779B97F4A7C15ull >> 40;
            for (slot &= mask; keywordHolds[slot].first; slot = (slot + 1) & mask) {
            }
            keywordHolds[slot] = {k, v};
            ++keywordsSeen;
          }
          continue;
        }
        search.beginRow();
        search.feedUtf8(keyword->bytes.data(), qsizetype(keyword->bytes.size()));
        keywordHolds[at] = {keyword, search.hasHits()};
        ++keywordsSeen;
        return keywordHolds[at].second;
      }
    };
    const char* lastEntry = nullptr;
    bool lastHolds = false;
    for (size_t i = from; i < to; ++i) {
      const size_t ordinal = begin + i;
      if (onlyPassed && !pass[size_t(ordinal)]) continue;
      const CompactRow& row = rows.at(qsizetype(ordinal));
      if (range_.bounded()) {
        const std::optional<qint64> visit = row.lastVisit();
        if (!visit || !range_.holds(*visit)) {
          pass[size_t(ordinal)] = 0;
          continue;
        }
      }
      bool holds = text_.isEmpty() || holdsKeyword(row.keyword);
      if (!holds) {
        // The rows of one entry, one per keyword it matched, lie side by side.
        if (row.entry != lastEntry) {
          search.beginRow();
          const std::string_view title = row.title(), url = row.url();
          search.feedUtf8Pair(title.data(), qsizetype(title.size()), url.data(),
                              qsizetype(url.size()));
          lastEntry = row.entry;
          lastHolds = search.hasHits();
        }
        holds = lastHolds;
      }
      pass[size_t(ordinal)] = holds ? 1 : 0;
    }
  };
  // A few threads for a large set, each over a run of the places, each writing its own rows.
  inRuns(n, 1 << 17, [&](size_t, size_t from, size_t to) { work(from, to); });
}

}  // namespace norvik
