#include "widgets/ImageList.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: register them explicitly, since nothing else
// refers to the object file that rcc made.
static void initNorvikResources() {
  Q_INIT_RESOURCE(norvik);
}

namespace norvik {

namespace {

QPixmap renderSvg(QSvgRenderer& renderer, int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(0, 0, side, side));
  return pixmap;
}

void ensureResources() {
  static const bool done = (initNorvikResources(), true);
  (void)done;
}

}  // namespace

QIcon svgIcon(const QString& resourcePath) {
  ensureResources();
  QSvgRenderer renderer(resourcePath);
  if (!renderer.isValid()) return {};
  QIcon icon;
  icon.addPixmap(renderSvg(renderer, 16));
  icon.addPixmap(renderSvg(renderer, 32));
  return icon;
}

QIcon buttonIcon(const char* name) {
  return svgIcon(QStringLiteral(":/buttons/%1.svg").arg(QLatin1String(name)));
}

TImageList::TImageList() {
  icons_.reserve(count);
  for (int i = 0; i < count; ++i)
    icons_.append(svgIcon(QStringLiteral(":/img/%1.svg").arg(i, 2, 10, QLatin1Char('0'))));
}

QIcon TImageList::icon(int index) const {
  return index >= 0 && index < icons_.size() ? icons_.at(index) : QIcon();
}

QPixmap TImageList::pixmap(int index) const {
  return icon(index).pixmap(16, 16);
}

}  // namespace norvik
