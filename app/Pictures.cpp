/*
 * Loads the application's images from Qt resources and makes the variants that are not stored
 * there. Node pictures are changed pixel by pixel: MissingPicture builds on GreyedPicture and adds
 * a cross. Toolbar pictures come from resources at 1x and are redrawn as shapes at larger scales,
 * except the graph, which is drawn at 1x too. A null pixmap from the one-argument ToolbarPicture
 * marks an unknown name, and both the scaled overload and ToolbarIcon test for it before going on.
 */
#include "Pictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <cstring>

// A picture's place in the list is its icon number. One that fails to load is still appended, as a
// null pixmap, so the numbers after it do not shift.
QList<QPixmap> IconPictures() {
  QList<QPixmap> icons;
  for (int i = 0; i < 7; ++i) icons.append(QPixmap(QStringLiteral(":/icons/%1").arg(i)));
  return icons;
}

QPixmap GreyedPicture(const QPixmap& picture) {
  // This format keeps colour apart from alpha and stores one QRgb per pixel, which the cast of the
  // scan line below relies on.
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The mean of the brightness and 255: black becomes 127, a brightness of 101 becomes 178,
      // white stays 255.
      const int grey = (qGray(line[x]) + 255) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return QPixmap::fromImage(image);
}

QPixmap MissingPicture(const QPixmap& picture) {
  QImage image = GreyedPicture(picture).toImage().convertToFormat(QImage::Format_ARGB32);
  // The cross takes the corner's last 5 x 5 pixels, its two diagonals ringed in white so that it
  // stands out from any tile.
  constexpr int kSide = 5;
  // For a 16 x 12 picture the cross starts at (11, 7) and ends at (15, 11).
  const int left = image.width() - kSide, top = image.height() - kSide;
  // The halo starts one pixel left of and above the cross, so a picture under 6 pixels on either
  // side gets no cross and is returned merely greyed.
  if (left < 1 || top < 1) return QPixmap::fromImage(image);
  auto onCross = [&](int x, int y) { return x - left == y - top || x - left == kSide - 1 - (y - top); };
  for (int y = top - 1; y < image.height(); ++y)
    for (int x = left - 1; x < image.width(); ++x) {
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int cx = x + dx, cy = y + dy;
          // The bounds are needed because onCross describes endless diagonals: (left - 1, top - 1)
          // would pass it too and make the halo too long.
          near = near || (cx >= left && cy >= top && cx < image.width() && cy < image.height() && onCross(cx, cy));
        }
      const bool on = x >= left && y >= top && onCross(x, y);
      // qRgb gives full alpha, so the cross and its halo are opaque even over transparent pixels
      // of the tile.
      if (on)
        image.setPixel(x, y, qRgb(208, 0, 0));
      else if (near)
        image.setPixel(x, y, qRgb(255, 255, 255));
    }
  return QPixmap::fromImage(image);
}

// Declared ahead because ToolbarPicture needs it before TToolbarDrawing, which its body uses, is
// defined.
QPixmap DrawnToolbarPicture(const char* name, int scale);

QPixmap ToolbarPicture(const char* name) {
  for (const char* known : {"project", "load", "save"})
    if (name && std::strcmp(name, known) == 0) return QPixmap(QStringLiteral(":/toolbar/") + QLatin1String(name));
  // The graph has no picture of the first toolbar's: it is drawn at every scale.
  if (name && std::strcmp(name, "graph") == 0) return DrawnToolbarPicture(name, 1);
  return QPixmap();
}

namespace {

// The toolbar pictures as shapes on the 24 x 24 grid of their 1x pixels, drawn at any scale:
// the same windows, building, disk and arrows, with outlines one device pixel wide.
class TToolbarDrawing {
 public:
  // The painter must already be scaled by `scale`: one grid unit is then `scale` device pixels,
  // and line_ is one device pixel, 0.5 of a unit at scale 2.
  TToolbarDrawing(QPainter& painter, int scale) : p_(painter), line_(1.0 / scale) {}

  // A filled box with its outline inside it: x, y, w, h on the grid.
  void Box(qreal x, qreal y, qreal w, qreal h, const QBrush& fill, QColor outline) {
    // The outline colour fills the whole box and the fill then covers all but a rim, which keeps
    // the outline within the given rectangle. A translucent fill would let the outline colour
    // through.
    p_.fillRect(QRectF(x, y, w, h), outline);
    p_.fillRect(QRectF(x + line_, y + line_, w - 2 * line_, h - 2 * line_), fill);
  }

  // Unlike in Box, the pen is centred on the edge, so half the outline lies outside the polygon.
  // At scale 2 a straight edge at .25 or .75 falls on the middle of a device pixel and stays
  // sharp.
  void Shape(const QPolygonF& shape, const QBrush& fill, QColor outline) {
    p_.setPen(QPen(outline, line_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p_.setBrush(fill);
    p_.drawPolygon(shape);
  }

  // A window with a title bar and its button, as the project picture's two windows.
  void Window(qreal x, qreal y, qreal w, qreal h) {
    Box(x, y, w, h, QColor(0xFF, 0xFF, 0xFF), Qt::black);
    QLinearGradient title(0, y, 0, y + 4);
    title.setColorAt(0, QColor(0x30, 0x60, 0xE0));
    title.setColorAt(0.4, QColor(0x00, 0x00, 0xA8));
    p_.fillRect(QRectF(x + line_, y + line_, w - 2 * line_, 4 - line_), title);
    p_.fillRect(QRectF(x + w - 3, y + 2, 1.5, 1), QColor(0xFF, 0xFF, 0xFF));
    p_.fillRect(QRectF(x + line_, y + 4, w - 2 * line_, line_), Qt::black);
  }

  void Project() {
    const QColor dark(0x80, 0x50, 0x00), light(0xFF, 0xE0, 0x40), shade(0xD0, 0x98, 0x00);
    Window(0, 0, 15, 13);
    Window(4, 4, 16, 14);
    // The building: a roof, its beam, five columns and a step.
    Shape(QPolygonF({{8, 13.5}, {15.75, 8.75}, {23.5, 13.5}}), light, dark);
    Box(8, 13, 16, 3, light, dark);
    // The dark ground shows through as the gaps between the columns painted over it: column 2, for
    // one, covers x from 14.75 to 16.75.
    p_.fillRect(QRectF(8, 16, 16, 5), dark);
    for (int i = 0; i < 5; ++i) {
      QLinearGradient column(8 + 3 * i + line_, 0, 8 + 3 * i + 3, 0);
      column.setColorAt(0, light);
      column.setColorAt(1, shade);
      p_.fillRect(QRectF(8 + 3 * i + 0.75, 16, 2, 5), column);
    }
    Box(8, 21, 16, 3, light, dark);
  }

  void Disk() {
    const QColor edge(0x68, 0x68, 0x68), body(0x38, 0x38, 0x38), paper(0xFF, 0xFF, 0xFF), ink(0x70, 0x80, 0xB0);
    Box(0, 7, 20, 17, body, Qt::black);
    p_.fillRect(QRectF(line_, 7 + line_, 1.5, 17 - 2 * line_), edge);
    p_.fillRect(QRectF(line_, 7 + line_, 4, 1), edge);
    // The shutter with its slot.
    QLinearGradient metal(0, 7, 0, 13);
    metal.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
    metal.setColorAt(0.3, QColor(0xC0, 0xC0, 0xC0));
    Box(4, 7, 10, 6, metal, Qt::black);
    p_.fillRect(QRectF(9, 8, 3, 4), body);
    // The label with three lines of writing.
    Box(3, 15, 14, 9, paper, Qt::black);
    p_.fillRect(QRectF(5, 17.25, 10, 0.75), ink);
    p_.fillRect(QRectF(5, 19.25, 8, 0.75), ink);
    p_.fillRect(QRectF(5, 21.25, 9, 0.75), ink);
  }

  void Arrow(const QPolygonF& shape) {
    // The gradient is set in grid coordinates, not relative to the shape; both arrows lie between
    // x = 14.25 and 22.75, so they are shaded alike.
    QLinearGradient fill(14, 0, 23, 0);
    fill.setColorAt(0, QColor(0x90, 0xC0, 0xFF));
    fill.setColorAt(0.45, QColor(0x20, 0x70, 0xFF));
    fill.setColorAt(1, QColor(0x20, 0x70, 0xFF));
    Shape(shape, fill, QColor(0x00, 0x20, 0x80));
  }

  void Load() {
    Disk();
    Arrow(QPolygonF({{18.5, 0.25}, {22.75, 4.5}, {22.75, 5.75}, {20.75, 5.75}, {20.75, 13.75}, {16.25, 13.75},
                     {16.25, 5.75}, {14.25, 5.75}, {14.25, 4.5}}));
  }

  // Three units, one using the two below it: a solid and a dashed use.
  void Graph() {
    const QColor ink(0x30, 0x30, 0x30);
    QPen solid(ink, 1.5, Qt::SolidLine, Qt::FlatCap);
    p_.setPen(solid);
    p_.drawLine(QPointF(10, 8), QPointF(6, 14.5));
    QPen dashed = solid;
    // Dash lengths count in pen widths: 1.5 and 1.2 at a width of 1.5 give dashes of 2.25 units
    // and gaps of 1.8.
    dashed.setDashPattern({1.5, 1.2});
    p_.setPen(dashed);
    p_.drawLine(QPointF(14, 8), QPointF(18, 14.5));
    p_.setPen(Qt::NoPen);
    p_.setBrush(ink);
    p_.drawPolygon(QPolygonF({{4.2, 16.5}, {4.4, 12.6}, {7.6, 14.4}}));
    p_.drawPolygon(QPolygonF({{19.8, 16.5}, {16.4, 14.4}, {19.6, 12.6}}));
    Box(6, 1, 12, 7, QColor(0xD5, 0xF5, 0xE3), ink);
    Box(0, 16.5, 11, 7, QColor(0xAE, 0xD6, 0xF1), ink);
    Box(13, 16.5, 11, 7, QColor(0xFD, 0xEB, 0xD0), ink);
  }

  void Save() {
    Disk();
    Arrow(QPolygonF({{16.25, 0.25}, {20.75, 0.25}, {20.75, 7.25}, {22.75, 7.25}, {22.75, 8.5}, {18.5, 12.75},
                     {14.25, 8.5}, {14.25, 7.25}, {16.25, 7.25}}));
  }

 private:
  QPainter& p_;
  qreal line_;
};

}  // namespace

QPixmap ToolbarPicture(const char* name, int scale) {
  // The name has to be checked here, since DrawnToolbarPicture compares it without a null test and
  // draws the save picture for any name it does not know.
  if (scale <= 1 || ToolbarPicture(name).isNull()) return ToolbarPicture(name);
  return DrawnToolbarPicture(name, scale);
}

QPixmap DrawnToolbarPicture(const char* name, int scale) {
  QImage image(24 * scale, 24 * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is turned into a pixmap.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    TToolbarDrawing drawing(painter, scale);
    if (std::strcmp(name, "project") == 0)
      drawing.Project();
    else if (std::strcmp(name, "load") == 0)
      drawing.Load();
    else if (std::strcmp(name, "graph") == 0)
      drawing.Graph();
    else
      drawing.Save();
  }
  // Set only after painting: a painter opened on an image that already has the ratio would apply
  // it on top of scale(). At scale 2 the 48 x 48 pixels then count as 24 x 24.
  image.setDevicePixelRatio(scale);
  return QPixmap::fromImage(image);
}

QIcon ToolbarIcon(const char* name) {
  const QPixmap plain = ToolbarPicture(name);
  if (plain.isNull()) return QIcon();
  QIcon icon(plain);
  icon.addPixmap(ToolbarPicture(name, 2));
  return icon;
}

QPixmap LogoPicture() { return QPixmap(QStringLiteral(":/logo")); }

QCursor VtCursor() { return QCursor(QPixmap(QStringLiteral(":/cursor/vt")), 0, 0); }
