#include "scan/UntScanThread.h"

#include "platform/platform.h"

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
  if (pf::folderIdentity(folderText, id) && !visited.insert({id.device, id.index}).second)
    return;

  std::vector<pf::DirEntry> entries;
  if (pf::listFolder(folderText, mask.toStdU16String(), entries)) {
    for (const auto& e : entries)
      if (!e.isDirectory) strList.append(folder + QString::fromStdU16String(e.name));
  }

  entries.clear();
  if (!pf::listFolder(folderText, u"*.*", entries)) return;
  for (const auto& e : entries) {
    if (!e.isDirectory || e.isHidden || e.isSystem) continue;
    if (e.name == u"." || e.name == u"..") continue;
    searchFolder(folder + QString::fromStdU16String(e.name), mask, strList, visited);
  }
}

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

}  // namespace norvik
