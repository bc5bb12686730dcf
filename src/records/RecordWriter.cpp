// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/RecordWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "records/BrowserGroups.h"
#include "records/OutputFile.h"
#include "records/RecordFormat.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

// Gathered lines go to the device in pieces of about this size.
constexpr qsizetype writeSize = 64 * 1024;
// Lines looked up in the set of lines seen at a time.
constexpr size_t lookupBatch = 16;

bool hasLoneSurrogate(QStringView text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (!c.isSurrogate()) continue;
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

RecordWriter::RecordWriter(QIODevice* out, bool removeDuplicates, Form form)
    : out_(out), removeDuplicates_(removeDuplicates), form_(form), utf8_(platform::ansiIsUtf8()) {
  if (removeDuplicates) {
    seen_ = std::make_unique<LineSet>(LineSet::besideCopies());
  }
}

RecordWriter::~RecordWriter() = default;

void RecordWriter::setLineByLine(std::function<void()> beforeWrite,
                                 std::function<void()> afterWrite) {
  lineByLine_ = true;
  beforeWrite_ = std::move(beforeWrite);
  afterWrite_ = std::move(afterWrite);
}

void RecordWriter::setFormat(OutputFormat format, bool byteOrderMark) {
  format_ = format;
  if (byteOrderMark && format != OutputFormat::dump) pending_ += "\xEF\xBB\xBF";
  if (format == OutputFormat::csv) pending_ += csvHeader();
  if (format == OutputFormat::html) htmlGroups_.resize(size_t(htmlGroupSlots));
}

void RecordWriter::entryDetails(const EntryDetails& details) {
  if (format_ == OutputFormat::dump) return;  // the dump file's lines hold none of them
  nextDetails_ = details;
  hasNextDetails_ = true;
}

void RecordWriter::begin(const QStringList& keywords) {
  keywords_ = keywords;
  keywordFormed_.assign(size_t(keywords.size()), std::string());
  keywordFormedReady_.assign(size_t(keywords.size()), false);
  keywordUtf8_.clear();
  keywordUtf8_.reserve(size_t(keywords.size()));
  for (const QString& k : keywords) {
    // A keyword with a lone surrogate has no UTF-8 of its own: its lines are formed as texts.
    if (utf8_ && !hasLoneSurrogate(k))
      keywordUtf8_.push_back(recordHeadUtf8(k));
    else
      keywordUtf8_.emplace_back();
  }
}

void RecordWriter::entryUtf8(const char* title, qsizetype titleSize, const char* url,
                             qsizetype urlSize, int group) {
  entryFormed(title, titleSize, url, urlSize, group, nullptr, 0);
}

RecordSink::EntryForm RecordWriter::entryForm() const {
  // Where the ANSI code page is not UTF-8 the lines are formed from texts, one by one. The
  // other formats need the dump line only to tell duplicates apart; without that, CSV and
  // JSON lines have their title and address formed ahead.
  if (format_ == OutputFormat::dump || removeDuplicates_)
    return utf8_ ? &appendRecordTailUtf8 : nullptr;
  if (format_ == OutputFormat::csv) return &formCsvEntryFields;
  if (format_ == OutputFormat::jsonl) return &formJsonEntryFields;
  return nullptr;
}

void RecordWriter::entryFormed(const char* title, qsizetype titleSize, const char* url,
                               qsizetype urlSize, int group, const char* formed,
                               size_t formedSize) {
  entryGroup_ = group;
  rawTitle_ = title;
  rawTitleSize_ = titleSize;
  rawUrl_ = url;
  rawUrlSize_ = urlSize;
  entryIsText_ = false;
  entryTextReady_ = false;
  if (format_ != OutputFormat::dump) {
    details_ = hasNextDetails_ ? std::move(nextDetails_) : EntryDetails();
    hasNextDetails_ = false;
    entryOwnReady_ = false;
    entryTailReady_ = false;
  }
  hasEntryFields_ = false;
  if (format_ != OutputFormat::dump && !removeDuplicates_) {
    if (formed && format_ != OutputFormat::html) {
      entryFields_ = std::string_view(formed, formedSize);
      hasEntryFields_ = true;
    }
    return;
  }
  if (!utf8_) return;
  if (formed) {
    entryLine_ = std::string_view(formed, formedSize);
    return;
  }
  entryUtf8_.clear();
  appendRecordTailUtf8(entryUtf8_, title, titleSize, url, urlSize, group);
  entryLine_ = entryUtf8_;
}

void RecordWriter::entry(const QString& title, const QString& url, int group) {
  hasEntryFields_ = false;
  entryGroup_ = group;
  entryIsText_ = true;
  entryTextReady_ = true;
  entryTitle_ = recordField(title);
  entryUrl_ = recordField(url);
  if (format_ != OutputFormat::dump) {
    details_ = hasNextDetails_ ? std::move(nextDetails_) : EntryDetails();
    hasNextDetails_ = false;
    entryOwnTitle_ = title;
    entryOwnUrl_ = url;
    entryOwnReady_ = true;
    entryTailReady_ = false;
    entryOwnUtf8_ = false;
  }
}

void RecordWriter::makeEntryText() {
  if (entryTextReady_) return;
  entryTitle_ = recordField(decodeUtf8(rawTitle_, rawTitleSize_));
  entryUrl_ = recordField(decodeUtf8(rawUrl_, rawUrlSize_));
  entryTextReady_ = true;
}

bool RecordWriter::isNewLine(const QString& line) {
  if (!removeDuplicates_) return true;
  // Keyed as the dump lines are: by their UTF-8 where that stands for one text only.
  if (utf8_ && !hasLoneSurrogate(line))
    return seen_->insert('\1', platform::toUtf8(line.toStdU16String()));
  return seen_->insert(
      '\2', std::string_view(reinterpret_cast<const char*>(line.utf16()), size_t(line.size()) * 2));
}

void RecordWriter::putRow(QStringView keyword, const QString* dumpLine, int keywordIndex,
                          const std::string* formed) {
  if (removeDuplicates_) {
    bool added;
    if (dumpLine) {
      added = isNewLine(*dumpLine);
    } else if (const std::string& key = keywordUtf8_[size_t(keywordIndex)];
               !entryIsText_ && !key.empty()) {
      std::string line = key;
      line += entryLine_;
      added = seen_->insert('\1', line);
    } else {
      makeEntryText();
      QString line;
      joinRecord(line, recordField(keywords_[keywordIndex]), entryTitle_, entryUrl_, entryGroup_);
      added = isNewLine(line);
    }
    if (!added) return;
  }
  if (!entryOwnReady_ && !hasEntryFields_) {
    // Well-formed UTF-8 from the store is its own text's UTF-8: written as it is.
    const std::string_view title(rawTitle_, size_t(rawTitleSize_)),
        url(rawUrl_, size_t(rawUrlSize_));
    entryOwnUtf8_ = isValidUtf8(title) && isValidUtf8(url);
    if (!entryOwnUtf8_) {
      entryOwnTitle_ = decodeUtf8(rawTitle_, rawTitleSize_);
      entryOwnUrl_ = decodeUtf8(rawUrl_, rawUrlSize_);
    }
    entryOwnReady_ = true;
    entryTailReady_ = false;
  }
  MatchRow row{keyword, entryOwnTitle_, entryOwnUrl_, entryGroup_, &details_};
  // The texts that repeat from row to row are formed once.
  row.keywordFormed = formed;
  row.localTimes = &localTimes_;
  if (keywordIndex >= 0) {
    const auto k = size_t(keywordIndex);
    if (!keywordFormedReady_[k]) {
      appendFormField(keywordFormed_[k], format_, keyword);
      keywordFormedReady_[k] = true;
    }
    row.keywordFormed = &keywordFormed_[k];
  }
  if (!storeFormedReady_ || details_.profile != formedProfile_ || details_.store != formedStore_) {
    formedProfile_ = details_.profile;
    formedStore_ = details_.store;
    profileFormed_.clear();
    storeFormed_.clear();
    appendFormField(profileFormed_, format_, formedProfile_);
    appendFormField(storeFormed_, format_, formedStore_);
    storeFormedReady_ = true;
  }
  row.profileFormed = &profileFormed_;
  row.storeFormed = &storeFormed_;
  if (hasEntryFields_) row.entryFields = &entryFields_;
  if (entryOwnUtf8_) {
    row.utf8 = true;
    row.titleUtf8 = std::string_view(rawTitle_, size_t(rawTitleSize_));
    row.urlUtf8 = std::string_view(rawUrl_, size_t(rawUrlSize_));
  }
  // A report's row goes to its group's table.
  const int slot = htmlGroupSlot(entryGroup_);
  std::string& out = format_ == OutputFormat::html ? htmlGroups_[size_t(slot)].rows : pending_;
  appendRowHead(out, format_, row);
  if (keywordIndex >= 0) {
    // What follows the keyword is the same for every keyword of the entry: formed once.
    if (!entryTailReady_) {
      entryTail_.clear();
      appendRowTail(entryTail_, format_, row);
      entryTailReady_ = true;
    }
    out += entryTail_;
  } else {
    appendRowTail(out, format_, row);
  }
  if (format_ == OutputFormat::html) {
    ++lines_;
    if (!failed_) htmlRowKept(slot);
    return;
  }
  ++lines_;
  if (failed_) {
    pending_.clear();
    return;
  }
  if (lineByLine_ || qsizetype(pending_.size()) >= writeSize) flush();
}

void RecordWriter::add(int keyword) {
  if (format_ != OutputFormat::dump) {
    putRow(keywords_[keyword], nullptr, keyword);
    return;
  }
  const std::string& key = keywordUtf8_[size_t(keyword)];
  if (!entryIsText_ && !key.empty()) {
    const size_t start = pending_.size();
    pending_ += key;
    pending_ += entryLine_;
    put(start, nullptr);
    return;
  }
  makeEntryText();
  QString line;
  joinRecord(line, recordField(keywords_[keyword]), entryTitle_, entryUrl_, entryGroup_);
  putText(line);
}

void RecordWriter::addLine(QStringView keyword, QStringView title, QStringView url, int group,
                           const EntryDetails* details) {
  QString line;
  line.reserve(keyword.size() + title.size() + url.size() + 16);
  joinRecord(line, keyword, title, url, group);
  if (format_ != OutputFormat::dump) {
    // A row of the list has its texts escaped.
    details_ = details ? *details : EntryDetails();
    entryGroup_ = group;
    entryOwnTitle_ = unescapeField(title.toString());
    entryOwnUrl_ = unescapeField(url.toString());
    entryOwnReady_ = true;
    entryTailReady_ = false;
    entryOwnUtf8_ = false;
    entryIsText_ = true;
    hasEntryFields_ = false;
    const QString own = unescapeField(keyword.toString());
    putRow(own, &line, -1);
    return;
  }
  putText(line);
}

namespace {

// A field's own text: every "\comma\" a ";" again. Null where it holds none.
const std::string* ownText(std::string_view field, std::string& out) {
  constexpr std::string_view escape = "\\comma\\";
  size_t at = field.find(escape);
  if (at == std::string_view::npos) return nullptr;
  out.clear();
  size_t from = 0;
  for (; at != std::string_view::npos; at = field.find(escape, from)) {
    out.append(field.data() + from, at - from);
    out += ';';
    from = at + escape.size();
  }
  out.append(field.data() + from, field.size() - from);
  return &out;
}

}  // namespace

void RecordWriter::addRow(const RowKeyword* keyword, std::string_view title, std::string_view url,
                          int group, const EntryDetails* details) {
  // Bytes that are not well-formed UTF-8 (a lone surrogate's) or a code page that is not
  // UTF-8: through the texts.
  const bool plain =
      utf8_ && isValidUtf8(title) && isValidUtf8(url) && isValidUtf8(keyword->bytes) && !failed_;
  if (!plain || (format_ != OutputFormat::dump && removeDuplicates_)) {
    addLine(keyword->field, fieldText(title), fieldText(url), group, details);
    return;
  }
  if (format_ == OutputFormat::dump) {
    const size_t start = pending_.size();
    pending_ += keyword->bytes;
    pending_ += ';';
    pending_ += title;
    pending_ += ';';
    pending_ += url;
    pending_ += ';';
    pending_ += std::to_string(group);
    pending_ += "\r\n";
    put(start, nullptr);
    return;
  }
  details_ = details ? *details : EntryDetails();
  entryGroup_ = group;
  entryIsText_ = false;
  hasEntryFields_ = false;
  const std::string* ownTitle = ownText(title, rowTitle_);
  const std::string* ownUrl = ownText(url, rowUrl_);
  rawTitle_ = ownTitle ? ownTitle->data() : title.data();
  rawTitleSize_ = qsizetype(ownTitle ? ownTitle->size() : title.size());
  rawUrl_ = ownUrl ? ownUrl->data() : url.data();
  rawUrlSize_ = qsizetype(ownUrl ? ownUrl->size() : url.size());
  entryOwnReady_ = true;
  entryOwnUtf8_ = true;
  entryTailReady_ = false;
  if (keyword != lastRowKeyword_) {
    auto it = rowKeywordFormed_.find(keyword);
    if (it == rowKeywordFormed_.end()) {
      it = rowKeywordFormed_.insert(keyword, std::string());
      appendFormField(*it, format_, unescapeField(keyword->field));
    }
    lastRowKeyword_ = keyword;
    lastRowKeywordFormed_ = &*it;
  }
  putRow({}, nullptr, -1, lastRowKeywordFormed_);
}

void RecordWriter::putText(const QString& line) {
  const size_t start = pending_.size();
  bool lost = false;
  pending_ += markedUtf8_ ? platform::toUtf8(line.toStdU16String())
                          : platform::toAnsi(line.toStdU16String(), &lost);
  put(start, &line, lost);
}

bool RecordWriter::becomeMarkedUtf8(size_t end) {
  // Lines are gathered only where the code page is UTF-8, which holds every text.
  const bool rewritable = out_->isReadable() && out_->isWritable() && !out_->isSequential();
  if (written_ > 0 && !rewritable) return false;
  if (written_ > 0) {
    const Result<qint64> size = rewriteAnsiAsMarkedUtf8(*out_, written_);
    if (!size)
      failed_ = true;
    else
      written_ = *size;
  }
  // The code page's bytes of texts that it held: the same texts again.
  const std::string head = platform::toUtf8(
      platform::fromAnsiPiece(pending_.data(), end, platform::AnsiPass::fallback, nullptr));
  pending_.replace(0, end, written_ > 0 ? head : "\xEF\xBB\xBF" + head);
  markedUtf8_ = true;
  return true;
}

void RecordWriter::put(size_t start, const QString* text, bool lost) {
  if (removeDuplicates_) {
    const bool wide = text && (!utf8_ || hasLoneSurrogate(*text));
    // The lines after the first, in UTF-8 and not one by one, wait for the next batch.
    if (!wide && !firstLine_ && !lineByLine_ && !failed_) {
      const std::uint64_t hash = seen_->hashOf('\1', std::string_view(pending_).substr(start));
      seen_->prefetch(hash);
      gathered_.push_back({start, hash});
      gatheredEnd_ = pending_.size();
      if (gathered_.size() == lookupBatch) {
        decideGathered();
        if (qsizetype(pending_.size()) >= writeSize) flush();
      }
      return;
    }
    start -= decideGathered();
    const bool added =
        wide ? seen_->insert('\2', std::string_view(reinterpret_cast<const char*>(text->utf16()),
                                                    size_t(text->size()) * 2))
             : seen_->insert('\1', std::string_view(pending_).substr(start));
    if (!added) {
      pending_.resize(start);
      return;
    }
  }
  ++lines_;
  if (failed_) {
    pending_.clear();
    return;
  }
  if (form_ != Form::dumpFile || markedUtf8_) {
    if (lost) ++lostLines_;
  } else if (const std::string_view line = std::string_view(pending_).substr(start);
             firstLine_ && dumpFileNeedsMark(line)) {
    // The first bytes of the file are those of its first line.
    markedUtf8_ = true;
    // Lines formed from UTF-8 are UTF-8 already; one formed from a text is made again.
    const std::string again = text ? platform::toUtf8(text->toStdU16String()) : std::string(line);
    pending_.resize(start);
    pending_ += "\xEF\xBB\xBF";
    pending_ += again;
  } else if (lost) {
    // The code page cannot hold this line: the file is UTF-8 with a mark from its start.
    const std::string ansiLine(line);
    pending_.resize(start);
    if (becomeMarkedUtf8(start)) {
      pending_ += platform::toUtf8(text->toStdU16String());
    } else {
      pending_ += ansiLine;
      ++lostLines_;
    }
  } else if (!utf8_ && std::any_of(line.begin(), line.end(),
                                   [](char c) { return (unsigned char)c >= 0x80; })) {
    ++highLines_;
    if (validUtf8_) platform::fromUtf8(line.data(), line.size(), &validUtf8_);
  }
  firstLine_ = false;
  if (lineByLine_ || qsizetype(pending_.size()) >= writeSize) flush();
}

size_t RecordWriter::decideGathered() {
  if (gathered_.empty()) return 0;
  size_t kept = gathered_[0].start;  // where the next kept line goes
  for (size_t i = 0; i < gathered_.size(); ++i) {
    const size_t from = gathered_[i].start;
    const size_t to = i + 1 < gathered_.size() ? gathered_[i + 1].start : gatheredEnd_;
    if (!seen_->insertHashed('\1', std::string_view(pending_).substr(from, to - from),
                             gathered_[i].hash))
      continue;
    ++lines_;
    if (kept != from) std::memmove(&pending_[kept], &pending_[from], to - from);
    kept += to - from;
  }
  // What follows the gathered lines moves down after them.
  const size_t removed = gatheredEnd_ - kept;
  if (removed > 0) {
    std::memmove(&pending_[kept], &pending_[gatheredEnd_], pending_.size() - gatheredEnd_);
    pending_.resize(pending_.size() - removed);
  }
  gathered_.clear();
  return removed;
}

void RecordWriter::htmlRowKept(int slot) {
  HtmlGroup& g = htmlGroups_[size_t(slot)];
  ++g.count;
  if (qsizetype(g.rows.size()) < 4 * writeSize) return;
  if (!g.spill) {
    g.spill = openScratchFile();
    if (!g.spill) {
      failed_ = true;
      return;
    }
  }
  if (g.spill->write(g.rows.data(), qint64(g.rows.size())) != qint64(g.rows.size())) failed_ = true;
  g.rows.clear();
}

void RecordWriter::writeHtml() {
  pending_ += htmlPageHead(lines_);
  std::string piece;
  for (int slot = 0; slot < htmlGroupSlots && !failed_; ++slot) {
    HtmlGroup& g = htmlGroups_[size_t(slot)];
    if (g.count == 0) continue;
    pending_ += htmlGroupHead(slot, g.count);
    if (g.spill) {
      if (!flush() || !g.spill->seek(0)) {
        failed_ = true;
        break;
      }
      piece.resize(size_t(writeSize));
      for (;;) {
        const qint64 n = g.spill->read(piece.data(), writeSize);
        if (n < 0) failed_ = true;
        if (n <= 0 || !writeOut(piece.data(), size_t(n))) break;
      }
      g.spill.reset();
    }
    pending_ += g.rows;
    g.rows = std::string();
    pending_ += htmlGroupTail();
    flush();
  }
  pending_ += htmlPageTail();
  flush();
}

bool RecordWriter::finish() {
  if (format_ == OutputFormat::html && !failed_) writeHtml();
  if (!flush()) return false;
  // Code-page bytes that are valid UTF-8 would be read back as UTF-8, as other texts.
  if (form_ == Form::dumpFile && format_ == OutputFormat::dump && !markedUtf8_ && highLines_ > 0 &&
      validUtf8_) {
    if (becomeMarkedUtf8(0))
      flush();
    else
      lostLines_ += highLines_;
  }
  return !failed_;
}

bool RecordWriter::flush() {
  decideGathered();
  if (failed_ || pending_.empty()) return !failed_;
  // A NUL would end the dump file when it is read back, and every line after it with it.
  if (form_ == Form::dumpFile && format_ == OutputFormat::dump) dumpFileNulsAsSpaces(pending_);
  if (beforeWrite_) beforeWrite_();
  writeOut(pending_.data(), pending_.size());
  if (afterWrite_) afterWrite_();
  pending_.clear();
  return !failed_;
}

bool RecordWriter::writeOut(const char* data, size_t size) {
  // A short write is tried again, so that only a real failure counts.
  for (size_t done = 0; done < size;) {
    const qint64 n = out_->write(data + done, qint64(size - done));
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += size_t(n);
    written_ += n;
  }
  return !failed_;
}

}  // namespace norvik
