#include "Pictures.h"

#include <cstring>

QList<QPixmap> IconPictures() {
  QList<QPixmap> icons;
  for (int i = 0; i < 7; ++i) icons.append(QPixmap(QStringLiteral(":/icons/%1").arg(i)));
  return icons;
}

QPixmap ToolbarPicture(const char* name) {
  for (const char* known : {"project", "load", "save"})
    if (name && std::strcmp(name, known) == 0) return QPixmap(QStringLiteral(":/toolbar/") + QLatin1String(name));
  return QPixmap();
}

QPixmap LogoPicture() { return QPixmap(QStringLiteral(":/logo")); }

QCursor VtCursor() { return QCursor(QPixmap(QStringLiteral(":/cursor/vt")), 0, 0); }
