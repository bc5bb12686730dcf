// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ImageList.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <utility>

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

// The icon of a picture, read now: the 16 x 16 file and its name@2x copy.
QIcon loadResourceIcon(const QString& resourcePath) {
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

// An icon whose pictures are read the first time it is drawn or asked about: the window
// makes dozens of icons as it starts, and shows a few of them.
class LazyIconEngine : public QIconEngine {
 public:
  explicit LazyIconEngine(QString path) : path_(std::move(path)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().pixmap(size, 1.0, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return icon().availableSizes(mode, state);
  }
  // Asked of every button's icon as it is laid out: told from the file, not by reading it.
  bool isNull() override { return loaded_ ? icon_.isNull() : !QFile::exists(path_); }
  QString key() const override { return QStringLiteral("norvik-resource"); }
  QIconEngine* clone() const override { return new LazyIconEngine(*this); }

 private:
  const QIcon& icon() {
    if (!loaded_) {
      icon_ = loadResourceIcon(path_);
      loaded_ = true;
    }
    return icon_;
  }

  QString path_;
  QIcon icon_;
  bool loaded_ = false;
};

}  // namespace

QIcon resourceIcon(const QString& resourcePath) {
  ensureResources();
  return QIcon(new LazyIconEngine(resourcePath));
}

QIcon buttonIcon(const char* name) {
  return resourceIcon(QStringLiteral(":/buttons/%1.png").arg(QLatin1String(name)));
}

ImageList::ImageList() {
  icons_.reserve(count);
  for (int i = 0; i < count; ++i)
    icons_.append(resourceIcon(QStringLiteral(":/img/%1.png").arg(i, 2, 10, QLatin1Char('0'))));
}

QIcon ImageList::icon(int index) const {
  return index >= 0 && index < icons_.size() ? icons_.at(index) : QIcon();
}

QPixmap ImageList::pixmap(int index) const {
  return icon(index).pixmap(16, 16);
}

}  // namespace norvik
