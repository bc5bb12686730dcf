#include "results/ResultModel.h"

#include <QDir>
#include <QFont>

#include <algorithm>

#include "results/ExportFile.h"
#include "scan/UntCore.h"
#include "widgets/ImageList.h"

namespace norvik {

// internalId of an index: a row of a group carries the group's slot + 1, the group's header
// slot + 1 + slotCount.

TResultModel::TResultModel(const TImageList* images, QObject* parent)
    : QAbstractTableModel(parent) {
  if (!images) return;
  for (int slot = 0; slot < slotCount; ++slot) groupIcons_[slot] = images->icon(groupImage(slot));
  recordIcon_ = images->icon(recordImage);
}

QString TResultModel::lastVisitText(qint64 msSince1970) {
  return localVisitText(msSince1970);
}

int TResultModel::slotOf(int groupId) {
  return isBrowserGroup(groupId) ? groupId : otherSlot;
}

QString TResultModel::groupHeader(int slot) {
  if (slot == otherSlot) return QStringLiteral("Other");
  return QString::fromLatin1(browserGroup(slot).header);
}

QString TResultModel::groupSubtitle(int slot) {
  if (slot == otherSlot) return QStringLiteral("Result found with an unknown browser code");
  return QString::fromLatin1(browserGroup(slot).subtitle);
}

int TResultModel::groupImage(int slot) {
  return slot == otherSlot ? otherImage : browserGroup(slot).imageIndex;
}

void TResultModel::appendRows(const ResultRows& rows) {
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
  for (int slot = 0; slot < slotCount; ++slot) {
    if (counts[slot] == 0) continue;
    std::vector<int>& members = members_[slot];
    auto fill = [&] {
      if (members.capacity() < members.size() + counts[slot])
        members.reserve(std::max(members.size() + counts[slot], members.capacity() * 3 / 2));
      for (size_t i = 0; i < n; ++i)
        if (slotOfRow[i] == slot) members.push_back(first + int(i));
    };
    if (members.empty()) {  // a new group: its header and its rows
      const int block = int(std::lower_bound(shown_.begin(), shown_.end(), slot) - shown_.begin());
      const int row = block < int(shown_.size()) ? starts_[size_t(block)] : rowTotal_;
      beginInsertRows(QModelIndex(), row, row + int(counts[slot]));
      fill();
      folded_[slot] = false;
      shown_.insert(shown_.begin() + block, slot);
      placeBlocks();
      endInsertRows();
      continue;
    }
    const int header = headerRow(slot);
    if (folded_[slot]) {  // unfolded with its new rows: all its rows come back at once
      const int total = int(members.size() + counts[slot]);
      beginInsertRows(QModelIndex(), header + 1, header + total);
      fill();
      folded_[slot] = false;
      placeBlocks();
      endInsertRows();
      const QModelIndex head = index(header, 0);
      emit dataChanged(head, head.siblingAtColumn(columnCount_ - 1));
      continue;
    }
    const int row = header + 1 + int(members.size());
    beginInsertRows(QModelIndex(), row, row + int(counts[slot]) - 1);
    fill();
    placeBlocks();
    endInsertRows();
  }
}

void TResultModel::clear() {
  beginResetModel();
  records_ = ResultRows();
  for (std::vector<int>& members : members_) std::vector<int>().swap(members);
  std::fill(std::begin(folded_), std::end(folded_), false);
  shown_.clear();
  placeBlocks();
  endResetModel();
}

void TResultModel::placeBlocks() {
  starts_.resize(shown_.size());
  int row = 0;
  for (size_t b = 0; b < shown_.size(); ++b) {
    starts_[b] = row;
    const int slot = shown_[b];
    row += 1 + (folded_[slot] ? 0 : int(members_[slot].size()));
  }
  rowTotal_ = row;
}

int TResultModel::headerRow(int slot) const {
  const auto it = std::lower_bound(shown_.begin(), shown_.end(), slot);
  if (it == shown_.end() || *it != slot) return -1;
  return starts_[size_t(it - shown_.begin())];
}

int TResultModel::blockOf(int row) const {
  if (row < 0 || row >= rowTotal_) return -1;
  return int(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
}

bool TResultModel::isFolded(int slot) const {
  return slot >= 0 && slot < slotCount && folded_[slot];
}

void TResultModel::setFolded(int slot, bool folded) {
  if (!isGroupShown(slot) || folded_[slot] == folded) return;
  const int header = headerRow(slot);
  const int count = int(members_[slot].size());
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

QModelIndex TResultModel::groupIndex(int slot) const {
  if (slot < 0 || slot >= slotCount || members_[slot].empty()) return {};
  return createIndex(headerRow(slot), 0, quintptr(slot + 1 + slotCount));
}

bool TResultModel::isGroup(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.internalId() > quintptr(slotCount);
}

int TResultModel::slotOfIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  const int id = int(index.internalId());
  return id > slotCount ? id - 1 - slotCount : id - 1;
}

int TResultModel::groupRowCount(int slot) const {
  return slot >= 0 && slot < slotCount ? int(members_[slot].size()) : 0;
}

QModelIndex TResultModel::groupRowIndex(int slot, int n, int column) const {
  if (n < 0 || n >= groupRowCount(slot) || folded_[slot]) return {};
  if (column < 0 || column >= columnCount_) return {};
  return createIndex(headerRow(slot) + 1 + n, column, quintptr(slot + 1));
}

int TResultModel::ordinalOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || isGroup(index)) return -1;
  const int slot = slotOfIndex(index);
  const int n = index.row() - headerRow(slot) - 1;
  const std::vector<int>& members = members_[slot];
  return n >= 0 && size_t(n) < members.size() && !folded_[slot] ? members[size_t(n)] : -1;
}

QModelIndex TResultModel::indexOfRecord(int ordinal, int column) const {
  if (ordinal < 0 || ordinal >= recordCount()) return {};
  const int slot = slotOf(records_.at(ordinal).group());
  const std::vector<int>& members = members_[slot];
  const auto it = std::lower_bound(members.begin(), members.end(), ordinal);
  if (it == members.end() || *it != ordinal) return {};
  return groupRowIndex(slot, int(it - members.begin()), column);
}

int TResultModel::firstOrdinalIn(int top, int bottom) const {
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
    if (n >= int(members_[slot].size()) || start + 1 + n > bottom) continue;
    const int ordinal = members_[slot][size_t(n)];
    if (first < 0 || ordinal < first) first = ordinal;
  }
  return first;
}

QModelIndex TResultModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column < 0 || column >= columnCount_) return {};
  const int block = blockOf(row);
  if (block < 0) return {};
  const int slot = shown_[size_t(block)];
  const bool header = row == starts_[size_t(block)];
  return createIndex(row, column, quintptr(slot + 1 + (header ? slotCount : 0)));
}

int TResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rowTotal_;
}

int TResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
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

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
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

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Groups are headers: they fold and unfold, but are never part of a selection.
  if (isGroup(index)) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace norvik
