#include "scan/UntScanThread.h"

#include <QMetaObject>
#include <QSet>

#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "profiles/TextFile.h"
#include "scan/KeywordMatcher.h"
#include "scan/SqliteStore.h"
#include "scan/UntCore.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace norvik {

namespace {

void searchFolder(const QString& PathName, const QString& mask, QStringList& strList,
                  VisitedFolders& visited) {
  namespace pf = norvik::platform;
  if (PathName.isEmpty()) return;
  QString folder = PathName;
  if (!pf::isPathSeparator(folder.back().unicode())) folder += QChar(pf::pathSeparator());
  const std::u16string folderText = folder.toStdU16String();

  // A folder reached a second time through a link is not entered again.
  pf::FolderId id;
  if (pf::folderIdentity(folderText, id) && !visited.insert({id.device, id.index}).second) return;

  std::vector<pf::DirEntry> entries;
  if (pf::listFolder(folderText, mask.toStdU16String(), entries)) {
    for (const auto& e : entries)
      if (!e.isDirectory) strList.append(folder + toQString(e.name));
  }

  entries.clear();
  if (!pf::listFolder(folderText, u"*.*", entries)) return;
  for (const auto& e : entries) {
    if (!e.isDirectory || e.isHidden || e.isSystem) continue;
    if (e.name == u"." || e.name == u"..") continue;
    searchFolder(folder + toQString(e.name), mask, strList, visited);
  }
}

// The name upper-cased in ASCII letters only, as the file-name rules compare it.
bool equalsAsciiUpper(const QString& name, const char* upper) {
  const qsizetype n = qsizetype(std::strlen(upper));
  if (name.size() != n) return false;
  for (qsizetype i = 0; i < n; ++i) {
    char16_t c = name[i].unicode();
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    if (c != char16_t(upper[i])) return false;
  }
  return true;
}

int clampToInt(qint64 n) {
  return n > INT_MAX ? INT_MAX : int(n);
}

// The shell calls of the Internet Explorer source need a single-threaded COM apartment.
class ComApartment {
 public:
#ifdef _WIN32
  ComApartment() : entered_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
#endif
};

}  // namespace

QString upperText(const QString& text) {
  QString out = text;
  const qsizetype n = out.size();
  char16_t* p = reinterpret_cast<char16_t*>(out.data());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
      if (c >= u'a' && c <= u'z') p[i] = char16_t(c - 32);
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, p[i + 1]));
      if (QChar::requiresSurrogates(up)) {
        p[i] = QChar::highSurrogate(up);
        p[i + 1] = QChar::lowSurrogate(up);
      }
      ++i;
      continue;
    }
    const char32_t up = QChar::toUpper(char32_t(c));
    if (!QChar::requiresSurrogates(up)) p[i] = char16_t(up);
  }
  return out;
}

bool containsText(const QString& pattern, const QString& text) {
  if (pattern.isEmpty() || text.size() < pattern.size()) return false;
  return upperText(text).contains(upperText(pattern));
}

void SearchFile(const QString& PathName, const QString& mask, QStringList& strList,
                VisitedFolders* visited) {
  VisitedFolders local;
  searchFolder(PathName, mask, strList, visited ? *visited : local);
}

QString fileNamePart(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (platform::isPathSeparator(path[i].unicode())) return path.mid(i + 1);
  return path;
}

bool StoreTable::operator==(const StoreTable& o) const {
  return std::strcmp(table, o.table) == 0 && std::strcmp(titleColumn, o.titleColumn) == 0 &&
         std::strcmp(urlColumn, o.urlColumn) == 0;
}

std::optional<StoreTable> chromiumTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, "HISTORY")) return StoreTable{"urls", "title", "url"};
  if (containsText(QStringLiteral("Index"), fileName))
    return StoreTable{"pages_content", "c1title", "c0url"};
  return std::nullopt;
}

std::optional<StoreTable> firefoxTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, "PLACES.SQLITE")) return StoreTable{"moz_places", "title", "url"};
  return std::nullopt;
}

QList<QStringView> recordLines(QStringView text) {
  QList<QStringView> lines;
  const qsizetype n = text.size();
  const QChar* p = text.data();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.sliced(start, i - start));
    if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.sliced(start));
  return lines;
}

void removeDuplicateLines(QList<QStringView>& lines) {
  QSet<QStringView> seen;
  seen.reserve(lines.size());
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringView line = lines[i];
    if (seen.contains(line)) continue;
    seen.insert(line);
    lines[kept++] = line;
  }
  lines.resize(kept);
}

RecordFields splitRecordFields(QStringView line) {
  QStringView rest = line;
  auto take = [&rest]() {
    const qsizetype i = rest.indexOf(u';');
    if (i < 0) return QStringView();
    const QStringView field = rest.first(i);
    rest = rest.sliced(i + 1);
    return field;
  };
  RecordFields f;
  f.keyword = take();
  f.title = take();
  f.url = take();
  f.group = rest;
  return f;
}

std::optional<int> parseGroupCode(QStringView text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  bool negative = false;
  if (n > 0 && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == n) return std::nullopt;
  qint64 value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > qint64(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) return int(-value);
  if (value > INT_MAX) return std::nullopt;
  return int(value);
}

TScanThread::TScanThread(TScanTarget* target, QObject* parent) : QThread(parent), target_(target) {
  sinceFlush_.start();
}

TScanThread::~TScanThread() = default;

void TScanThread::setStrKey(const QString& str) {
  strkey = splitLines(str);
}

void TScanThread::setLoadOnly(bool b) {
  loadonly = b;
}

void TScanThread::setData(const QString& str) {
  data = str;
}

void TScanThread::Terminate() {
  stop_.store(true, std::memory_order_release);
  requestInterruption();
}

bool TScanThread::Terminated() const {
  return stop_.load(std::memory_order_acquire) || isInterruptionRequested();
}

void TScanThread::run() {
  Execute();
}

template <class F>
void TScanThread::callTarget(F&& fn) {
  if (!target_) {
    pendingRows_.clear();
    pendingSteps_ = 0;
    return;
  }
  auto call = [this, &fn] {
    deliverPending();
    fn();
  };
  QObject* context = target_->targetContext();
  if (context && context->thread() != QThread::currentThread())
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
  else
    call();
  sinceFlush_.restart();
  sinceClockCheck_ = 0;
}

void TScanThread::deliverPending() {
  // At most one kind is pending at a time (queueStep and queueRow see to it), so the order
  // of rows and steps stays that of the calls one by one.
  if (!pendingRows_.isEmpty()) {
    target_->appendRows(pendingRows_);
    pendingRows_.clear();
  }
  if (pendingSteps_ > 0) {
    target_->progressStep(pendingSteps_);
    pendingSteps_ = 0;
  }
}

bool TScanThread::batchDue(qsizetype pending, int limit) {
  if (pending >= limit) return true;
  if (++sinceClockCheck_ < 64) return false;  // reading the clock per row would cost more
  sinceClockCheck_ = 0;
  return sinceFlush_.elapsed() >= batchInterval;
}

void TScanThread::queueStep() {
  if (!pendingRows_.isEmpty()) callTarget([] {});
  ++pendingSteps_;
  if (batchDue(pendingSteps_, stepBatch)) callTarget([] {});
}

void TScanThread::queueRow(ResultRow&& row) {
  if (pendingSteps_ > 0) callTarget([] {});
  pendingRows_.append(std::move(row));
  if (batchDue(pendingRows_.size(), rowBatch)) callTarget([] {});
}

void TScanThread::Execute() {
  if (loadonly) {
    try {
      DisplayResult(data);
    } catch (...) {
    }
    strkey.clear();
    strList.clear();
    data = QString();
    return;
  }

  [[maybe_unused]] ComApartment com;
  recordText_.clear();
  strList.clear();
  // Whatever ends the scan, the records found so far are displayed and the buttons restored.
  try {
    KeywordMatcher matcher(strkey);
    matcher_ = &matcher;
    Flow flow =
        scanSqliteSource({chromeDataPath()}, QStringLiteral("*history*"), false, groupChrome);
    if (flow == Flow::go)
      flow =
          scanSqliteSource({rockMeltDataPath()}, QStringLiteral("*history*"), false, groupRockMelt);
    if (flow == Flow::go)
      flow = scanSqliteSource({dragonDataPath()}, QStringLiteral("*history*"), false, groupDragon);
    if (flow == Flow::go)
      flow = scanSqliteSource(firefoxDataPaths(), QStringLiteral("*places*"), true, groupFirefox);
    if (flow == Flow::go) flow = scanOperaSource();
    if (flow == Flow::go) flow = scanIESource();
  } catch (...) {
  }
  matcher_ = nullptr;

  try {
    DisplayResult(recordText_);
  } catch (...) {
  }
  try {
    callTarget([this] { target_->scanDone(); });
  } catch (...) {
  }
  strkey.clear();
  strList.clear();
  recordText_ = QString();
}

TScanThread::Flow TScanThread::scanSqliteSource(const QStringList& roots, const QString& mask,
                                                bool firefox, int group) {
  strList.clear();
  // One set for all roots: a folder reached from two of them is listed once.
  VisitedFolders visited;
  for (const QString& root : roots) SearchFile(root, mask, strList, &visited);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    const QString path = strList[i];
    const QString name = fileNamePart(path);
    const auto table = firefox ? firefoxTable(name) : chromiumTable(name);
    if (!table) continue;
    Flow flow = Flow::go;
    try {
      flow = readSqliteStore(path, *table, group);
    } catch (...) {
      // A failure inside one store ends that store only.
    }
    if (flow == Flow::stop) return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readSqliteStore(const QString& path, const StoreTable& table,
                                               int group) {
  // Declared in this order so that the statement goes before the connection, and the
  // connection before the copy's folder.
  StoreCopy copy;
  if (!copy.make(path)) return Flow::go;
  SqliteDb db;
  if (!db.open(copy.path())) return Flow::go;
  const auto rows = countRows(db, table.table);
  if (!rows) return Flow::go;
  // The store's query is every column of every row: it fails, and finds its columns by name,
  // as that query does. When both columns are there, the rows are stepped through a query
  // of those two columns alone, which gives the same rows in the same order without making
  // SQLite extract every other column of every row.
  SqliteStatement all;
  if (!all.prepare(db, QByteArray("SELECT * FROM ") + table.table)) return Flow::go;
  int urlColumn = all.columnIndex(table.urlColumn);
  int titleColumn = all.columnIndex(table.titleColumn);
  SqliteStatement two;
  SqliteStatement* rowsQuery = &all;
  if (urlColumn >= 0 && titleColumn >= 0 &&
      // NOT INDEXED: an index covering both columns would otherwise change the row order.
      two.prepare(db, QByteArray("SELECT ") + table.urlColumn + ", " + table.titleColumn +
                          " FROM " + table.table + " NOT INDEXED")) {
    rowsQuery = &two;
    urlColumn = 0;
    titleColumn = 1;
  }
  SqliteStatement& st = *rowsQuery;

  if (*rows >= 1) {
    const int max = clampToInt(*rows);
    callTarget([this, max] { target_->progressSetMax(max); });
  }
  KeywordMatcher& matcher = *matcher_;
  for (;;) {
    const auto step = st.step();
    if (step == SqliteStatement::Step::done) break;
    if (step == SqliteStatement::Step::error) {
      // A store that breaks part-way (a damaged page) ends here. The records found before
      // the damage are kept; the progress bar goes back to 0 so that the next store's
      // progress does not start from where this one broke off.
      callTarget([this] { target_->progressReset(); });
      return Flow::go;
    }
    if (Terminated()) return Flow::stop;
    if (urlColumn < 0 || titleColumn < 0) return Flow::go;  // a missing column ends the store
    qsizetype urlSize = 0, titleSize = 0;
    const char* url = st.text(urlColumn, &urlSize);
    const char* title = st.text(titleColumn, &titleSize);
    if (!matcher.empty()) {
      matcher.beginRow();
      matcher.feedUtf8Pair(url, urlSize, title, titleSize);
      if (matcher.hasHits()) {
        const QString urlText = KeywordMatcher::decodeUtf8(url, urlSize);
        const QString titleText = KeywordMatcher::decodeUtf8(title, titleSize);
        for (int k : matcher.hits()) {
          if (Terminated()) return Flow::stop;
          appendRecord(recordText_, strkey[k], titleText, urlText, group);
        }
      }
    }
    queueStep();
  }
  callTarget([this] { target_->progressReset(); });
  return Flow::go;
}

TScanThread::Flow TScanThread::scanOperaSource() {
  strList.clear();
  SearchFile(operaDataPath(), QStringLiteral("*global_history*"), strList);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    Flow flow = Flow::go;
    try {
      flow = readOperaFile(strList[i]);
    } catch (...) {
    }
    if (flow == Flow::stop) return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readOperaFile(const QString& path) {
  const auto lines = readTextLines(path);
  if (!lines) return Flow::go;
  KeywordMatcher& matcher = *matcher_;
  const qsizetype n = lines->size();
  for (qsizetype i = 0; i < n; ++i) {
    if (Terminated()) return Flow::stop;
    const QString& line = (*lines)[i];
    if (!isUrlLine(line)) continue;
    if (i + 1 == n) continue;                  // the last line has no next line
    if (isUrlLine((*lines)[i + 1])) continue;  // an address is followed by a non-address
    // An address on the first line has no line before it: its title is empty.
    const QString title = i > 0 ? (*lines)[i - 1] : QString();
    if (matcher.empty()) continue;
    matcher.beginRow();
    matcher.feed(line);
    matcher.feed(title);
    for (int k : matcher.hits()) appendRecord(recordText_, strkey[k], title, line, groupOpera);
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::scanIESource() {
  try {
    const QStringList names = ieHistoryNames();
    KeywordMatcher& matcher = *matcher_;
    const QString title = QString::fromLatin1(ieTitle);
    for (const QString& name : names) {
      if (Terminated()) return Flow::stop;
      if (matcher.empty()) continue;
      matcher.beginRow();
      matcher.feed(name);
      for (int k : matcher.hits()) {
        if (Terminated()) return Flow::stop;
        appendRecord(recordText_, strkey[k], title, name, groupInternetExplorer);
      }
    }
  } catch (...) {
  }
  return Flow::go;
}

QStringList TScanThread::ieHistoryNames() {
  std::vector<platform::Text> names;
  platform::listIEHistory(&names);
  QStringList list;
  list.reserve(qsizetype(names.size()));
  for (const auto& n : names) list.append(toQString(n));
  return list;
}

void TScanThread::DisplayResult(const QString& text) {
  int counts[browserGroupCount] = {};  // chromec, ffc, opc, iec, rmc, cdc by group code
  try {
    QList<QStringView> lines = recordLines(text);
    bool isscan = false;
    callTarget([this, &isscan] { isscan = target_->duplicatesChecked(); });
    if (isscan) removeDuplicateLines(lines);
    const int max = clampToInt(lines.size());
    callTarget([this, max] { target_->progressSetMax(max); });
    for (const QStringView line : lines) {
      if (Terminated()) break;
      const RecordFields f = splitRecordFields(line);
      const auto code = parseGroupCode(f.group);
      if (!code) break;  // not a record: the display ends here
      queueRow({f.keyword.toString(), f.title.toString(), f.url.toString(), *code});
      if (isBrowserGroup(*code)) ++counts[*code];
    }
  } catch (...) {
  }
  // The end steps, in one call, after the last rows.
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts[groupChrome], counts[groupFirefox], counts[groupOpera],
                       counts[groupInternetExplorer], counts[groupRockMelt], counts[groupDragon]);
  });
}

}  // namespace norvik
