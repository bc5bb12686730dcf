#include "results/ResultModel.h"

#include <QFont>

#include <algorithm>

#include "scan/UntCore.h"
#include "widgets/ImageList.h"

namespace norvik {

namespace {
// internalId of a top-level (group) index; children carry their group slot + 1.
constexpr quintptr groupId = 0;
}  // namespace

TResultModel::TResultModel(const TImageList* images, QObject* parent) : QAbstractItemModel(parent) {
  if (!images) return;
  for (int slot = 0; slot < slotCount; ++slot) groupIcons_[slot] = images->icon(groupImage(slot));
  recordIcon_ = images->icon(recordImage);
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
  // One insertion per group and batch: the view then lays out once per group, not per row. A
  // group that had no rows comes with its rows, in one insertion of its own. The groups are
  // counted first, so that every list grows once.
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
    if (members.empty()) {
      const int row = groupRow(slot);
      beginInsertRows(QModelIndex(), row, row);
      fill();
      shown_.insert(shown_.begin() + row, slot);
      endInsertRows();
      continue;
    }
    const int start = int(members.size());
    beginInsertRows(groupIndex(slot), start, start + int(counts[slot]) - 1);
    fill();
    endInsertRows();
  }
}

void TResultModel::clear() {
  beginResetModel();
  records_ = ResultRows();
  for (std::vector<int>& members : members_) std::vector<int>().swap(members);
  shown_.clear();
  endResetModel();
}

int TResultModel::groupRow(int slot) const {
  return int(std::lower_bound(shown_.begin(), shown_.end(), slot) - shown_.begin());
}

QModelIndex TResultModel::groupIndex(int slot) const {
  if (slot < 0 || slot >= slotCount || members_[slot].empty()) return {};
  return createIndex(groupRow(slot), 0, groupId);
}

bool TResultModel::isGroup(const QModelIndex& index) const {
  return index.isValid() && index.model() == this && index.internalId() == groupId;
}

int TResultModel::slotOfIndex(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return -1;
  if (!isGroup(index)) return int(index.internalId() - 1);
  return index.row() < int(shown_.size()) ? shown_[size_t(index.row())] : -1;
}

int TResultModel::groupRowCount(int slot) const {
  return slot >= 0 && slot < slotCount ? int(members_[slot].size()) : 0;
}

int TResultModel::ordinalOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || isGroup(index)) return -1;
  const std::vector<int>& members = members_[index.internalId() - 1];
  return size_t(index.row()) < members.size() ? members[size_t(index.row())] : -1;
}

QModelIndex TResultModel::indexOfRecord(int ordinal, int column) const {
  if (ordinal < 0 || ordinal >= recordCount() || column < 0 || column >= columnCount_) return {};
  const int slot = slotOf(records_.at(ordinal).group());
  const std::vector<int>& members = members_[slot];
  const auto it = std::lower_bound(members.begin(), members.end(), ordinal);
  if (it == members.end() || *it != ordinal) return {};
  return createIndex(int(it - members.begin()), column, quintptr(slot + 1));
}

QModelIndex TResultModel::index(int row, int column, const QModelIndex& parent) const {
  // The view asks for every row it lays out: the checks are kept to a few compares.
  if (row < 0 || column < 0 || column >= columnCount_) return {};
  if (!parent.isValid())
    return row < int(shown_.size()) ? createIndex(row, column, groupId) : QModelIndex();
  if (parent.internalId() != groupId || parent.column() != 0 || parent.model() != this) return {};
  const size_t top = size_t(parent.row());
  if (top >= shown_.size()) return {};
  const int slot = shown_[top];
  if (size_t(row) >= members_[slot].size()) return {};
  return createIndex(row, column, quintptr(slot + 1));
}

QModelIndex TResultModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || isGroup(child)) return {};
  return groupIndex(int(child.internalId() - 1));
}

int TResultModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(shown_.size());
  return isGroup(parent) && parent.column() == 0 ? groupRowCount(slotOfIndex(parent)) : 0;
}

int TResultModel::columnCount(const QModelIndex&) const {
  return columnCount_;
}

bool TResultModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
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
        case 0:
          return row.keyword->field;
        case 1:
          return fieldText(row.title());
        default:
          return fieldText(row.url());
      }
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
    case 0:
      return QStringLiteral("Type");
    case 1:
      return QStringLiteral("Title");
    case 2:
      return QStringLiteral("URL");
    default:
      return {};
  }
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Groups are headers: they fold and unfold, but are never part of a selection.
  if (index.internalId() == groupId) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace norvik
