// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/OpenPage.h"

#include <QDesktopServices>

namespace norvik {

QUrl pageUrl(const QString& url) {
  static const char* const webPrefixes[] = {"http://", "https://", "ftp://"};
  QString text;
  for (const char* prefix : webPrefixes) {
    if (url.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
      text = url;
      break;
    }
  }
  if (text.isEmpty() && url.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    text = QStringLiteral("http://") + url;
  if (text.isEmpty()) return {};
  QUrl parsed(text, QUrl::TolerantMode);
  // The parser must agree that this is a web address with a host.
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != u"http" && scheme != u"https" && scheme != u"ftp"))
    return {};
  return parsed;
}

void openPage(const QString& url) {
  const QUrl page = pageUrl(url);
  if (page.isValid()) QDesktopServices::openUrl(page);
}

}  // namespace norvik
