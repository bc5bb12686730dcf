// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultModel.h"

#include <QDir>
#include <QFont>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "records/RecordFormat.h"
#include "results/ExportFile.h"
#include "results/ResultOrder.h"
#include "sources/UntCore.h"
#include "widgets/ImageList.h"

namespace norvik {

namespace {

// Whether a field's bytes may hold the escape of ";": a backslash is rare in a title or an
// address, and looking for one byte costs far less than looking for the escape in the text.
bool hasEscape(std::string_view bytes) {
  return std::memchr(bytes.data(), '\\', bytes.size()) != nullptr;
}

// A field as the entry has it: ";" where the row holds "\comma\".
QString entryText(std::string_view bytes) {
  return hasEscape(bytes) ? unescapeField(fieldText(bytes)) : fieldText(bytes);
}

// The internal id of a model index: its slot + 1 for a row, and slotCount more for the
// header of its group (0 is no slot at all). Widened before it is summed.
quintptr indexId(int slot, bool header) {
  return quintptr(slot) + 1 + (header ? quintptr(ResultModel::slotCount) : 0);
}

}  // namespace

// internalId of an index: a row of a group carries the group's slot + 1, the group's header
// slot + 1 + slotCount.

ResultModel::ResultModel(const ImageList* images, QObject* parent) : QAbstractTableModel(parent) {
  if (!images) return;
  for (int slot = 0; slot < slotCount; ++slot) groupIcons_[slot] = images->icon(groupImage(slot));
  recordIcon_ = images->icon(recordImage);
}

ResultModel::~ResultModel() = default;

const std::vector<int>& ResultModel::listed(int slot) const {
  if (filter_) return filtered_[slot];
  return sortColumn_ >= 0 ? sorted_[slot] : members_[slot];
}

void ResultModel::listGroup(int slot) {
  placesValid_ = false;
  if (!filter_) {
    std::vector<int>().swap(filtered_[slot]);
    return;
  }
  const std::vector<int>& order = sortColumn_ >= 0 ? sorted_[slot] : members_[slot];
  std::vector<int>& out = filtered_[slot];
  out.clear();
  for (const int ordinal : order)
    if (pass_[size_t(ordinal)]) out.push_back(ordinal);
}

template <class Change>
void ResultModel::relayout(Change&& change) {
  emit orderAboutToChange();
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Every index kept elsewhere goes on pointing at its row, or at its group's header; a row
  // that is no longer listed leaves no index behind.
  const QModelIndexList before = persistentIndexList();
  struct Was {
    int slot, ordinal, column;
  };
  std::vector<Was> was;
  was.reserve(size_t(before.size()));
  for (const QModelIndex& index : before)
    was.push_back({slotOfIndex(index), isGroup(index) ? -1 : ordinalOf(index), index.column()});
  change();
  placesValid_ = false;
  placeBlocks();
  QModelIndexList after;
  after.reserve(before.size());
  for (const Was& w : was) {
    if (w.ordinal >= 0) {
      after.append(indexOfRecord(w.ordinal, w.column));
    } else {
      const QModelIndex head = groupIndex(w.slot);
      after.append(head.isValid() ? head.siblingAtColumn(w.column) : QModelIndex());
    }
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit orderChanged();
}

const std::vector<int>& ResultModel::placesInList() const {
  if (placesValid_) return places_;
  places_.assign(size_t(recordCount()), -1);
  for (int slot = 0; slot < slotCount; ++slot) {
    const std::vector<int>& list = listed(slot);
    for (size_t i = 0; i < list.size(); ++i) places_[size_t(list[i])] = int(i);
  }
  placesValid_ = true;
  return places_;
}

void ResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount_) column = -1;
  if (column == sortColumn_ && (column < 0 || order == sortOrder_)) return;
  relayout([&] {
    sortColumn_ = column;
    sortOrder_ = order;
    sortGroups();
  });
}

void ResultModel::sortGroups() {
  for (int slot = 0; slot < slotCount; ++slot) {
    if (sortColumn_ < 0) {
      std::vector<int>().swap(sorted_[slot]);
    } else {
      sorted_[slot] = members_[slot];
      sortOrdinals(sorted_[slot], records_, sortColumn_, sortOrder_ == Qt::DescendingOrder);
    }
    listGroup(slot);
  }
  unsortedTail_ = false;
}

void ResultModel::holdOrder() {
  ++orderHolds_;
}

void ResultModel::releaseOrder() {
  if (orderHolds_ == 0 || --orderHolds_ > 0) return;
  if (unsortedTail_ && sortColumn_ >= 0) relayout([&] { sortGroups(); });
  unsortedTail_ = false;
}

void ResultModel::setFilterText(const QString& text) {
  setFilter(text, range_);
}

void ResultModel::setVisitRange(VisitRange range) {
  setFilter(filterText(), range);
}

void ResultModel::setFilter(const QString& text, VisitRange range) {
  const bool sameRange = range.from == range_.from && range.to == range_.to;
  if (text == filterText() && sameRange) return;
  // What the filters before let through was with the range before: of no use with another.
  if (!sameRange) earlier_.clear();
  range_ = range;
  std::unique_ptr<RowFilter> next =
      text.isEmpty() && !range.bounded() ? nullptr : std::make_unique<RowFilter>(text, range);
  relayout([&] {
    const auto again = std::find_if(earlier_.begin(), earlier_.end(),
                                    [&](const EarlierFilter& e) { return e.text == text; });
    if (next && again != earlier_.end()) {
      // A letter taken back: the rows that the filter before this letter let through are
      // known; only rows appended since are tested.
      const size_t known = again->pass.size();
      pass_ = std::move(again->pass);
      earlier_.erase(again, earlier_.end());
      pass_.resize(size_t(recordCount()), 0);
      if (known < pass_.size()) next->test(records_, qsizetype(known), pass_, false);
    } else if (next) {
      // A text that holds the one before lists some of the rows listed now: only those are
      // tested again, and what the one before let through is kept for a letter taken back.
      const bool narrowing = sameRange && filter_ && next->narrows(*filter_);
      if (narrowing) {
        if (earlier_.size() == earlierKept) earlier_.erase(earlier_.begin());
        earlier_.push_back({filter_->text(), pass_});
      } else {
        earlier_.clear();
        pass_.assign(size_t(recordCount()), 0);
      }
      next->test(records_, 0, pass_, narrowing);
    } else {
      earlier_.clear();
      std::vector<std::uint8_t>().swap(pass_);
    }
    filter_ = std::move(next);
    for (int slot = 0; slot < slotCount; ++slot) listGroup(slot);
  });
}

QString ResultModel::filterText() const {
  return filter_ ? filter_->text() : QString();
}

ResultRows ResultModel::exportRows() const {
  if (sortColumn_ < 0 && !filter_) return records_;
  std::vector<int> places = shownRecords();
  if (sortColumn_ < 0) std::sort(places.begin(), places.end());
  return records_.picked(places);
}

std::vector<int> ResultModel::shownRecords() const {
  std::vector<int> out;
  size_t total = 0;
  for (int slot = 0; slot < slotCount; ++slot) total += listed(slot).size();
  out.reserve(total);
  for (int slot = 0; slot < slotCount; ++slot)
    out.insert(out.end(), listed(slot).begin(), listed(slot).end());
  return out;
}

QString ResultModel::lastVisitText(qint64 msSince1970) {
  return localVisitText(msSince1970);
}

int ResultModel::slotOf(int groupId) {
  return isBrowserGroup(groupId) ? groupId : otherSlot;
}

QString ResultModel::groupHeader(int slot) {
  if (slot == otherSlot) return QStringLiteral("Other");
  return QString::fromLatin1(browserGroup(slot).header);
}

QString ResultModel::groupSubtitle(int slot) {
  if (slot == otherSlot) return QStringLiteral("Result found with an unknown browser code");
  return QString::fromLatin1(browserGroup(slot).subtitle);
}

int ResultModel::groupImage(int slot) {
  return slot == otherSlot ? otherImage : browserGroup(slot).imageIndex;
}

void ResultModel::reserveRows(qsizetype more) {
  if (more <= 0) return;
  const size_t total = size_t(records_.size()) + size_t(more);
  records_.reserve(total);
  if (filter_) pass_.reserve(total);
}

void ResultModel::appendRows(const ResultRows& rows) {
  if (rows.isEmpty()) return;
  // One insertion per group and batch, at the end of the group's block: the rows already in
  // the list keep their places, only the blocks after it move down. A group that had no rows
  // comes with its header, in the same insertion. The groups are counted first, so that every
  // list grows once.
  const int first = recordCount();
  const size_t n = size_t(rows.size());
  std::vector<std::uint8_t> slotOfRow(n);
  size_t counts[slotCount] = {};
  for (size_t i = 0; i < n; ++i) {
    const int slot = slotOf(rows.at(qsizetype(i)).group());
    slotOfRow[i] = std::uint8_t(slot);
    ++counts[slot];
  }
  records_.append(rows);
  placesValid_ = false;
  if (filter_) {
    pass_.resize(size_t(recordCount()), 0);
    filter_->test(records_, first, pass_, false);
  }
  if (sortColumn_ >= 0 && orderHolds_ == 0) {
    appendSorted(size_t(first), slotOfRow, counts);
    return;
  }
  // Held (or unsorted): the rows go after the group's rows, in the order found.
  const bool sorted = sortColumn_ >= 0;
  if (sorted) unsortedTail_ = true;
  for (int slot = 0; slot < slotCount; ++slot) {
    if (counts[slot] == 0) continue;
    std::vector<int>& members = members_[slot];
    // The rows listed of those added: all, or those that pass the filter. They go after the
    // group's listed rows, as their places come after every one there.
    size_t listedCount = counts[slot];
    if (filter_) {
      listedCount = 0;
      for (size_t i = 0; i < n; ++i)
        if (slotOfRow[i] == slot && pass_[size_t(first) + i]) ++listedCount;
    }
    auto fill = [&] {
      if (members.capacity() < members.size() + counts[slot])
        members.reserve(std::max(members.size() + counts[slot], members.capacity() * 3 / 2));
      for (size_t i = 0; i < n; ++i)
        if (slotOfRow[i] == slot) members.push_back(first + int(i));
      if (sorted) {
        std::vector<int>& order = sorted_[slot];
        for (size_t i = 0; i < n; ++i)
          if (slotOfRow[i] == slot) order.push_back(first + int(i));
      }
      if (!filter_) return;
      std::vector<int>& list = filtered_[slot];
      for (size_t i = 0; i < n; ++i)
        if (slotOfRow[i] == slot && pass_[size_t(first) + i]) list.push_back(first + int(i));
    };
    if (members.empty()) {  // a new group: its header and its rows
      const int block = int(std::lower_bound(shown_.begin(), shown_.end(), slot) - shown_.begin());
      const int row = block < int(shown_.size()) ? starts_[size_t(block)] : rowTotal_;
      beginInsertRows(QModelIndex(), row, row + int(listedCount));
      fill();
      folded_[slot] = false;
      shown_.insert(shown_.begin() + block, slot);
      placeBlocks();
      endInsertRows();
      continue;
    }
    const int header = headerRow(slot);
    const QModelIndex head = index(header, 0);
    if (listedCount == 0) {  // nothing new in sight; the header's count changes
      fill();
      emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
      continue;
    }
    if (folded_[slot]) {  // unfolded with its new rows: all its rows come back at once
      const int total = int(listed(slot).size() + listedCount);
      beginInsertRows(QModelIndex(), header + 1, header + total);
      fill();
      folded_[slot] = false;
      placeBlocks();
      endInsertRows();
      emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
      continue;
    }
    const int row = header + 1 + int(listed(slot).size());
    beginInsertRows(QModelIndex(), row, row + int(listedCount) - 1);
    fill();
    placeBlocks();
    endInsertRows();
    if (filter_) emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
  }
}

void ResultModel::appendSorted(size_t first, const std::vector<std::uint8_t>& slotOfRow,
                               const size_t* counts) {
  // Rows appended into a sorted list go to their sorted places, among the rows listed
  // already: one change of layout for the batch, not an insertion per place.
  relayout([&] {
    for (int slot = 0; slot < slotCount; ++slot) {
      if (counts[slot] == 0) continue;
      std::vector<int> added;
      added.reserve(counts[slot]);
      for (size_t i = 0; i < slotOfRow.size(); ++i)
        if (slotOfRow[i] == slot) added.push_back(int(first + i));
      std::vector<int>& members = members_[slot];
      if (members.empty()) {
        folded_[slot] = false;
        shown_.insert(std::lower_bound(shown_.begin(), shown_.end(), slot), slot);
      }
      members.insert(members.end(), added.begin(), added.end());
      const bool descending = sortOrder_ == Qt::DescendingOrder;
      bool anyListed = !filter_;
      for (size_t i = 0; !anyListed && i < added.size(); ++i)
        anyListed = pass_[size_t(added[i])] != 0;
      // A few rows are merged in, each found its place by a binary search; many are sorted
      // with the rest, which costs less than that many searches and gives the same order.
      if (added.size() * 16 >= sorted_[slot].size()) {
        sorted_[slot] = members;
        sortOrdinals(sorted_[slot], records_, sortColumn_, descending);
      } else {
        sortOrdinals(added, records_, sortColumn_, descending);
        mergeSorted(sorted_[slot], added, records_, sortColumn_, descending);
      }
      listGroup(slot);
      if (anyListed) folded_[slot] = false;  // new rows are never out of sight
    }
  });
}

void ResultModel::clear() {
  beginResetModel();
  records_ = ResultRows();
  for (std::vector<int>& members : members_) std::vector<int>().swap(members);
  for (std::vector<int>& sorted : sorted_) std::vector<int>().swap(sorted);
  for (std::vector<int>& list : filtered_) std::vector<int>().swap(list);
  std::vector<std::uint8_t>().swap(pass_);
  earlier_.clear();
  places_.clear();
  placesValid_ = false;
  std::fill(std::begin(folded_), std::end(folded_), false);
  shown_.clear();
  placeBlocks();
  endResetModel();
}

void ResultModel::keepFirst(int count) {
  if (count >= recordCount()) return;
  count = std::max(count, 0);
  beginResetModel();
  records_.keepFirst(count);
  const auto dropFrom = [count](std::vector<int>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [count](int i) { return i >= count; }),
               list.end());
  };
  for (int slot = 0; slot < slotCount; ++slot) {
    dropFrom(members_[slot]);
    dropFrom(sorted_[slot]);
    dropFrom(filtered_[slot]);
  }
  if (pass_.size() > size_t(count)) pass_.resize(size_t(count));
  for (EarlierFilter& earlier : earlier_)
    if (earlier.pass.size() > size_t(count)) earlier.pass.resize(size_t(count));
  placesValid_ = false;
  shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                              [this](int slot) { return members_[slot].empty(); }),
               shown_.end());
  for (int slot = 0; slot < slotCount; ++slot)
    if (members_[slot].empty()) folded_[slot] = false;
  placeBlocks();
  endResetModel();
}

void ResultModel::placeBlocks() {
  starts_.resize(shown_.size());
  int row = 0;
  for (size_t b = 0; b < shown_.size(); ++b) {
    starts_[b] = row;
    const int slot = shown_[b];
    row += 1 + (folded_[slot] ? 0 : int(listed(slot).size()));
  }
  rowTotal_ = row;
}

int ResultModel::headerRow(int slot) const {
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), slot);
  if (it == shown_.end() || *it != slot) return -1;
  return starts_[size_t(it - shown_.begin())];
}

int ResultModel::blockOf(int row) const {
  if (row < 0 || row >= rowTotal_) return -1;
  return int(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
}

bool ResultModel::isFolded(int slot) const {
  return slot >= 0 && slot < slotCount && folded_[slot];
}

void ResultModel::setFolded(int slot, bool folded) {
  if (!isGroupShown(slot) || folded_[slot] == folded) return;
  if (listed(slot).empty()) {  // nothing to take out or put back: only the mark changes
    folded_[slot] = folded;
    const QModelIndex head = groupIndex(slot);
    emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
    return;
  }
  const int header = headerRow(slot);
  const int count = int(listed(slot).size());
  if (folded) {
    beginRemoveRows(QModelIndex(), header + 1, header + count);
    folded_[slot] = true;
    placeBlocks();
    endRemoveRows();
  } else {
    beginInsertRows(QModelIndex(), header + 1, header + count);
    folded_[slot] = false;
    placeBlocks();
    endInsertRows();
  }
  const QModelIndex head = index(header, 0);
  emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
}

QModelIndex ResultModel::groupIndex(int slot) const {
  if (slot < 0 || slot >= slotCount || members_[slot].empty()) return {};
  return createIndex(headerRow(slot), 0, indexId(slot, true));
}

bool ResultModel::isGroup(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.internalId() > quintptr(slotCount);
}

int ResultModel::slotOfIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  const int id = int(index.internalId());
  return id > slotCount ? id - 1 - slotCount : id - 1;
}

int ResultModel::groupRowCount(int slot) const {
  return slot >= 0 && slot < slotCount ? int(listed(slot).size()) : 0;
}

int ResultModel::groupTotalCount(int slot) const {
  return slot >= 0 && slot < slotCount ? int(members_[slot].size()) : 0;
}

QModelIndex ResultModel::groupRowIndex(int slot, int n, int column) const {
  if (n < 0 || n >= groupRowCount(slot) || folded_[slot]) return {};
  if (column < 0 || column >= columnCount_) return {};
  return createIndex(headerRow(slot) + 1 + n, column, indexId(slot, false));
}

int ResultModel::ordinalOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || isGroup(index)) return -1;
  const int slot = slotOfIndex(index);
  const int n = index.row() - headerRow(slot) - 1;
  const std::vector<int>& list = listed(slot);
  return n >= 0 && size_t(n) < list.size() && !folded_[slot] ? list[size_t(n)] : -1;
}

QModelIndex ResultModel::indexOfRecord(int ordinal, int column) const {
  if (ordinal < 0 || ordinal >= recordCount()) return {};
  const int slot = slotOf(records_.at(ordinal).group());
  if (sortColumn_ >= 0) return groupRowIndex(slot, placesInList()[size_t(ordinal)], column);
  // In the order found a group lists its rows in append order.
  const std::vector<int>& list = listed(slot);
  const auto it = std::lower_bound(list.begin(), list.end(), ordinal);
  if (it == list.end() || *it != ordinal) return {};
  return groupRowIndex(slot, int(it - list.begin()), column);
}

int ResultModel::firstOrdinalIn(int top, int bottom) const {
  // Within a group's block the rows are in append order: the first row of each block that
  // the range meets is that block's earliest, so a range costs one look per group.
  top = std::max(top, 0);
  bottom = std::min(bottom, rowTotal_ - 1);
  int first = -1;
  for (int block = std::max(blockOf(top), 0); block < int(shown_.size()); ++block) {
    const int start = starts_[size_t(block)];
    if (start > bottom) break;
    const int slot = shown_[size_t(block)];
    if (folded_[slot]) continue;
    const int n = std::max(top, start + 1) - start - 1;
    const std::vector<int>& list = listed(slot);
    if (n >= int(list.size()) || start + 1 + n > bottom) continue;
    if (sortColumn_ >= 0) {
      // Sorted, a block is in no append order: every row of the range is looked at.
      const int last = std::min(int(list.size()) - 1, bottom - start - 1);
      for (int k = n; k <= last; ++k)
        if (first < 0 || list[size_t(k)] < first) first = list[size_t(k)];
      continue;
    }
    const int ordinal = list[size_t(n)];
    if (first < 0 || ordinal < first) first = ordinal;
  }
  return first;
}

QModelIndex ResultModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column < 0 || column >= columnCount_) return {};
  const int block = blockOf(row);
  if (block < 0) return {};
  const int slot = shown_[size_t(block)];
  const bool header = row == starts_[size_t(block)];
  return createIndex(row, column, indexId(slot, header));
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rowTotal_;
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.model() != this) return {};
  if (isGroup(index)) {
    const int slot = slotOfIndex(index);
    if (index.column() != 0 || slot < 0) return {};
    switch (role) {
      case Qt::DisplayRole:
        return groupHeader(slot);
      case SubtitleRole:
      case Qt::ToolTipRole:
        return groupSubtitle(slot);
      case Qt::DecorationRole:
        return groupIcons_[slot];
      case Qt::FontRole: {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      case GroupIdRole:
        return slot == otherSlot ? -1 : slot;
      case OrdinalRole:
        return -1;
      case FoldedRole:
        return folded_[slot];
      case CountRole:
        if (!filter_) return QString();
        return QStringLiteral("%1 of %2").arg(listed(slot).size()).arg(members_[slot].size());
      default:
        return {};
    }
  }
  const int ordinal = ordinalOf(index);
  if (ordinal < 0) return {};
  const CompactRow& row = records_.at(ordinal);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (index.column()) {
        case typeColumn:
          return row.keyword->field;
        case titleColumn:
          return fieldText(row.title());
        case urlColumn:
          return fieldText(row.url());
        case lastVisitColumn: {
          const auto last = row.lastVisit();
          return last ? lastVisitText(*last) : QString();
        }
        case visitsColumn: {
          const auto visits = row.visits();
          return visits ? QString::number(*visits) : QString();
        }
        case profileColumn: {
          const RowStore* store = row.store();
          if (!store) return QString();
          // The tip names the store too: two profiles may share a name under two browsers.
          return role == Qt::ToolTipRole ? QDir::toNativeSeparators(store->store) : store->profile;
        }
        default:
          return {};
      }
    case EntryTextRole:
      switch (index.column()) {
        case typeColumn:
          return hasEscape(row.keyword->bytes) ? unescapeField(row.keyword->field)
                                               : row.keyword->field;
        case titleColumn:
          return entryText(row.title());
        case urlColumn:
          return entryText(row.url());
        default:  // the visit columns show the entry's own values
          return data(index, Qt::DisplayRole);
      }
    case Qt::TextAlignmentRole:
      return index.column() == visitsColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                            : QVariant();
    case Qt::DecorationRole:
      return index.column() == 0 && !recordIcon_.isNull() ? QVariant(recordIcon_) : QVariant();
    case GroupIdRole:
      return row.group();
    case OrdinalRole:
      return ordinal;
    default:
      return {};
  }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case typeColumn:
      return QStringLiteral("Type");
    case titleColumn:
      return QStringLiteral("Title");
    case urlColumn:
      return QStringLiteral("URL");
    case lastVisitColumn:
      return QStringLiteral("Last visit");
    case visitsColumn:
      return QStringLiteral("Visits");
    case profileColumn:
      return QStringLiteral("Profile");
    default:
      return {};
  }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Groups are headers: they fold and unfold, but are never part of a selection.
  if (isGroup(index)) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace norvik
