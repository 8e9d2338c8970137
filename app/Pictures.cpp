#include "Pictures.h"

#include <QImage>

#include <cstring>

QList<QPixmap> IconPictures() {
  QList<QPixmap> icons;
  for (int i = 0; i < 7; ++i) icons.append(QPixmap(QStringLiteral(":/icons/%1").arg(i)));
  return icons;
}

QPixmap GreyedPicture(const QPixmap& picture) {
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = (qGray(line[x]) + 255) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return QPixmap::fromImage(image);
}

QPixmap ToolbarPicture(const char* name) {
  for (const char* known : {"project", "load", "save"})
    if (name && std::strcmp(name, known) == 0) return QPixmap(QStringLiteral(":/toolbar/") + QLatin1String(name));
  return QPixmap();
}

QPixmap LogoPicture() { return QPixmap(QStringLiteral(":/logo")); }

QCursor VtCursor() { return QCursor(QPixmap(QStringLiteral(":/cursor/vt")), 0, 0); }
