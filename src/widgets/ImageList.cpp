#include "widgets/ImageList.h"

#include <QPixmap>

// The resources live in a static library: register them explicitly, since nothing else
// refers to the object file that rcc made.
static void initNorvikResources() {
  Q_INIT_RESOURCE(norvik);
}

namespace norvik {

namespace {

void ensureResources() {
  static const bool done = (initNorvikResources(), true);
  (void)done;
}

}  // namespace

QIcon resourceIcon(const QString& resourcePath) {
  ensureResources();
  const QPixmap normal(resourcePath);
  if (normal.isNull()) return {};
  QIcon icon;
  icon.addPixmap(normal);
  // The icon hands out the copy whose device pixels fit best: the sharp one where a 16 x 16
  // picture takes 32 x 32 device pixels (a ratio of 2), or where it is drawn at 32 x 32. It
  // is added as a picture of 32 x 32 pixels: loaded from a name@2x file it would be taken for
  // one of 16 x 16 at a ratio of 2, and never be handed out at 32 x 32.
  QString twicePath = resourcePath;
  twicePath.insert(resourcePath.lastIndexOf(u'.'), QStringLiteral("@2x"));
  QPixmap twice(twicePath);
  if (!twice.isNull()) {
    twice.setDevicePixelRatio(1);
    icon.addPixmap(twice);
  }
  return icon;
}

QIcon buttonIcon(const char* name) {
  return resourceIcon(QStringLiteral(":/buttons/%1.png").arg(QLatin1String(name)));
}

TImageList::TImageList() {
  icons_.reserve(count);
  for (int i = 0; i < count; ++i)
    icons_.append(resourceIcon(QStringLiteral(":/img/%1.png").arg(i, 2, 10, QLatin1Char('0'))));
}

QIcon TImageList::icon(int index) const {
  return index >= 0 && index < icons_.size() ? icons_.at(index) : QIcon();
}

QPixmap TImageList::pixmap(int index) const {
  return icon(index).pixmap(16, 16);
}

}  // namespace norvik
