#include "Pictures.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

enum class Hue { Clear, Black, White, Yellow, Green, Cyan, Blue, Teal };

const char* HueName(Hue h) {
  static const char* const names[] = {"clear", "black", "white", "yellow", "green", "cyan", "blue", "teal"};
  return names[static_cast<int>(h)];
}

// Loose colour classes, so a retouched shade still passes while a wrong picture does not.
bool Is(QRgb p, Hue h) {
  const int a = qAlpha(p), r = qRed(p), g = qGreen(p), b = qBlue(p);
  if (h == Hue::Clear) return a == 0;
  if (a != 255) return false;
  switch (h) {
    case Hue::Black: return r < 40 && g < 40 && b < 40;
    case Hue::White: return r > 230 && g > 230 && b > 230;
    case Hue::Yellow: return r > 200 && g > 200 && b < 100;
    case Hue::Green: return g > 180 && r < 80 && b < 80;
    case Hue::Cyan: return g > 180 && b > 180 && r < 80;
    case Hue::Blue: return b > 120 && r < 80 && g < 140;
    case Hue::Teal: return g > 60 && b > 60 && r < 40 && std::abs(g - b) < 40;
    default: return false;
  }
}

struct Probe {
  int picture, x, y;
  Hue hue;
};

void ExpectProbes(const QList<QImage>& images, std::initializer_list<Probe> probes) {
  for (const Probe& p : probes) {
    const QRgb px = images[p.picture].pixel(p.x, p.y);
    EXPECT_TRUE(Is(px, p.hue)) << "picture " << p.picture << " at (" << p.x << ", " << p.y << ") should be "
                               << HueName(p.hue) << ", is #" << std::hex << px;
  }
}

QImage Argb(const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(PicturesTest, IconsAreSevenSmallPicturesWithTheirColours) {
  const QList<QPixmap> icons = IconPictures();
  ASSERT_EQ(icons.size(), 7);
  QList<QImage> images;
  for (int i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(icons[i].isNull());
    EXPECT_EQ(icons[i].size(), QSize(16, 12));
    EXPECT_TRUE(icons[i].hasAlphaChannel());
    images.append(Argb(icons[i]));
  }
  ExpectProbes(images, {
      {0, 0, 0, Hue::Clear},    // the arrow stands on nothing
      {0, 15, 11, Hue::Clear},
      {0, 6, 5, Hue::Teal},     // its shaft
      {0, 12, 5, Hue::Teal},    // its head, pointing right
      {0, 2, 0, Hue::Clear},    // no head on the left
      {1, 3, 1, Hue::Blue},     // the window's title bar
      {1, 10, 5, Hue::Yellow},  // the building
      {1, 15, 0, Hue::Clear},
      {3, 2, 1, Hue::White},    // the form tile inside its black frame
      {3, 0, 5, Hue::Black},
      {3, 5, 2, Hue::Black},    // F: the top bar reaches right, the stem goes down, the foot is open
      {3, 9, 2, Hue::Black},
      {3, 5, 8, Hue::Black},
      {3, 9, 8, Hue::White},
      {3, 15, 0, Hue::Clear},
      {4, 2, 5, Hue::Yellow},   // the unit tiles, each with a black U
      {4, 4, 3, Hue::Black},
      {4, 9, 3, Hue::Black},
      {4, 7, 3, Hue::Yellow},
      {4, 7, 7, Hue::Black},
      {5, 2, 5, Hue::Green},
      {5, 4, 3, Hue::Black},
      {6, 2, 5, Hue::Cyan},
      {6, 4, 3, Hue::Black},
      {6, 15, 11, Hue::Black},  // the shadow the tiles sit on
      {6, 0, 11, Hue::Clear},
  });
}

TEST(PicturesTest, FadedProjectIsTheProjectLightened) {
  const QList<QPixmap> icons = IconPictures();
  ASSERT_EQ(icons.size(), 7);
  const QImage plain = Argb(icons[1]), faded = Argb(icons[2]);
  int lighter = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      const QRgb a = plain.pixel(x, y), b = faded.pixel(x, y);
      ASSERT_EQ(qAlpha(a), qAlpha(b)) << x << ", " << y;  // same outline
      ASSERT_GE(qGray(b), qGray(a)) << x << ", " << y;
      lighter += qGray(b) > qGray(a) + 40;
    }
  EXPECT_GT(lighter, 60);
}

TEST(PicturesTest, ToolbarPicturesShowWhereTheArrowPoints) {
  QList<QImage> images;
  for (const char* name : {"project", "load", "save"}) {
    SCOPED_TRACE(name);
    const QPixmap pm = ToolbarPicture(name);
    ASSERT_FALSE(pm.isNull());
    EXPECT_EQ(pm.size(), QSize(24, 24));
    EXPECT_TRUE(pm.hasAlphaChannel());
    images.append(Argb(pm));
  }
  ExpectProbes(images, {
      {0, 3, 2, Hue::Blue},     // the back window's title bar
      {0, 23, 0, Hue::Clear},
      {0, 2, 20, Hue::Clear},   // under the back window, left of the building
      {0, 14, 14, Hue::Yellow}, // the building in front
      {1, 0, 0, Hue::Clear},
      {1, 18, 3, Hue::Blue},    // load: the arrow's head at the top, pointing up
      {1, 14, 4, Hue::Blue},
      {1, 23, 8, Hue::Clear},
      {1, 14, 19, Hue::White},  // the disk's label
      {2, 0, 0, Hue::Clear},
      {2, 14, 4, Hue::Clear},   // save: no head at the top ...
      {2, 14, 8, Hue::Blue},    // ... but low down, pointing into the disk
      {2, 18, 11, Hue::Blue},
      {2, 14, 19, Hue::White},
  });
  EXPECT_TRUE(ToolbarPicture("open").isNull());
  EXPECT_TRUE(ToolbarPicture(nullptr).isNull());
}

TEST(PicturesTest, LogoIsAnOpaquePictureOfTheRightSize) {
  const QImage logo = LogoPicture().toImage();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(320, 240));
  EXPECT_FALSE(logo.hasAlphaChannel());
  EXPECT_TRUE(Is(logo.pixel(70, 72), Hue::Yellow));  // a unit tile of the tree
}

TEST(PicturesTest, VtCursorIsBlackOnClearWithItsHotSpotAtTheCorner) {
  const QCursor cursor = VtCursor();
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
  const QImage img = Argb(cursor.pixmap());
  ASSERT_EQ(img.size(), QSize(32, 32));
  EXPECT_TRUE(Is(img.pixel(0, 0), Hue::Black));  // the tip is the hot spot
  int black = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = img.pixel(x, y);
      ASSERT_TRUE(Is(p, Hue::Clear) || Is(p, Hue::Black)) << x << ", " << y;
      black += Is(p, Hue::Black);
    }
  EXPECT_GT(black, 100);
  EXPECT_LT(black, 32 * 32 / 2);
}

}  // namespace

TEST(PicturesTest, AGreyedPictureIsGreyLighterAndKeepsItsShape) {
  const QImage icon = IconPictures()[4].toImage().convertToFormat(QImage::Format_ARGB32);  // the yellow tile
  const QImage grey = GreyedPicture(IconPictures()[4]).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(grey.size(), icon.size());
  int coloured = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb before = icon.pixel(x, y), after = grey.pixel(x, y);
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(qAlpha(after), qAlpha(before));
      if (qAlpha(before) == 0) continue;
      EXPECT_EQ(qRed(after), qGreen(after));
      EXPECT_EQ(qGreen(after), qBlue(after));
      EXPECT_GE(qRed(after), 127);  // halfway to white at least
      coloured += Is(before, Hue::Yellow) ? 1 : 0;
    }
  EXPECT_GT(coloured, 10);
}

TEST(PicturesTest, AMissingPictureIsTheGreyedOneWithARedCrossInItsCorner) {
  const QImage grey = GreyedPicture(IconPictures()[4]).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage missing = MissingPicture(IconPictures()[4]).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(missing.size(), grey.size());
  auto red = [](QRgb p) { return qAlpha(p) == 255 && qRed(p) > 180 && qGreen(p) < 60 && qBlue(p) < 60; };
  int crossed = 0;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const bool corner = x >= grey.width() - 6 && y >= grey.height() - 6;
      if (!corner) {
        EXPECT_EQ(missing.pixel(x, y), grey.pixel(x, y));  // the greyed tile, untouched
        continue;
      }
      crossed += red(missing.pixel(x, y)) ? 1 : 0;
    }
  EXPECT_GE(crossed, 9);  // both diagonals of the 5 x 5 corner
  // The crossing point and the four ends are red, the middle of each side is not.
  const int right = grey.width() - 1, bottom = grey.height() - 1;
  for (QPoint p : {QPoint(right - 2, bottom - 2), QPoint(right, bottom), QPoint(right - 4, bottom - 4),
                   QPoint(right, bottom - 4), QPoint(right - 4, bottom)})
    EXPECT_TRUE(red(missing.pixel(p))) << p.x() << ", " << p.y();
  EXPECT_FALSE(red(missing.pixel(right - 2, bottom)));
  EXPECT_FALSE(red(missing.pixel(right, bottom - 2)));
}

namespace {

/// The share of `big`'s aligned 2 x 2 blocks whose four pixels are not all the same: 0 for a
/// picture stretched to twice its size without smoothing.
double FineBlocks(const QImage& big) {
  int fine = 0, blocks = 0;
  for (int y = 0; y + 1 < big.height(); y += 2)
    for (int x = 0; x + 1 < big.width(); x += 2) {
      const QRgb p = big.pixel(x, y);
      fine += p != big.pixel(x + 1, y) || p != big.pixel(x, y + 1) || p != big.pixel(x + 1, y + 1);
      ++blocks;
    }
  return double(fine) / blocks;
}

}  // namespace

TEST(PicturesTest, ToolbarPicturesAreDrawnAnewAtTwiceTheScale) {
  struct Case {
    const char* name;
    std::initializer_list<Probe> probes;  // in the 48 x 48 pixels of the 2x picture
  };
  const Case cases[] = {
      {"project", {{0, 6, 5, Hue::Blue},      // the back window's title bar
                   {0, 47, 1, Hue::Clear},
                   {0, 4, 40, Hue::Clear},    // under the back window, left of the building
                   {0, 20, 20, Hue::White},   // the front window's page
                   {0, 29, 29, Hue::Yellow},  // the building's beam
                   {0, 31, 22, Hue::Yellow},  // its roof
                   {0, 44, 44, Hue::Yellow}}},  // its step
      {"load", {{0, 37, 3, Hue::Blue},        // the arrow's head at the top, pointing up
                {0, 37, 24, Hue::Blue},       // its shaft down to the disk
                {0, 46, 18, Hue::Clear},
                {0, 20, 36, Hue::White},      // the disk's label
                {0, 2, 2, Hue::Clear}}},
      {"save", {{0, 37, 3, Hue::Blue},        // the shaft from the top ...
                {0, 37, 22, Hue::Blue},       // ... to the head, low down, pointing into the disk
                {0, 29, 4, Hue::Clear},       // no head at the top
                {0, 20, 36, Hue::White}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPixmap plain = ToolbarPicture(c.name), big = ToolbarPicture(c.name, 2);
    ASSERT_FALSE(big.isNull());
    EXPECT_EQ(big.size(), QSize(48, 48));  // twice the pixels each way
    EXPECT_EQ(big.deviceIndependentSize().toSize(), QSize(24, 24));  // in the place of the 1x one
    EXPECT_TRUE(big.hasAlphaChannel());
    const QImage image = Argb(big), small = Argb(plain);
    ExpectProbes({image}, c.probes);
    // Drawn finer than the 1x pixels: a stretched picture repeats each pixel in a 2 x 2 block.
    EXPECT_GT(FineBlocks(image), 0.08);
    EXPECT_EQ(FineBlocks(small.scaled(48, 48)), 0.0);  // the measure catches a stretched one
    // The same outline: where a 1x pixel is clear, its block is (nearly) clear, and the other way.
    int agree = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        int alpha = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) alpha += qAlpha(image.pixel(2 * x + dx, 2 * y + dy));
        agree += (qAlpha(small.pixel(x, y)) == 0) == (alpha < 2 * 255);
      }
    EXPECT_GE(agree, 24 * 24 * 95 / 100);
    // The icon holds both: a screen at 2x gets the drawing, one at 1x the picture.
    const QIcon icon = ToolbarIcon(c.name);
    EXPECT_EQ(Argb(icon.pixmap(QSize(24, 24), 2.0)), image);
    EXPECT_EQ(Argb(icon.pixmap(QSize(24, 24), 1.0)), small);
  }
  EXPECT_TRUE(ToolbarPicture("open", 2).isNull());
  EXPECT_TRUE(ToolbarIcon("open").isNull());
}

// The toolbar pictures for a look, each 1x one above its 2x one, both enlarged to 96 x 96
// without smoothing: QUILLMONT_PICTURE_FOLDER names the folder (default: the system's temp
// folder) that gets toolbar-pictures.png.
TEST(PicturesTest, DISABLED_PictureOfTheToolbarPictures) {
  QImage sheet(3 * 100, 200, QImage::Format_ARGB32);
  sheet.fill(Qt::lightGray);
  QPainter painter(&sheet);
  int x = 0;
  for (const char* name : {"project", "load", "save"}) {
    painter.drawImage(x + 2, 2, Argb(ToolbarPicture(name)).scaled(96, 96));
    QImage big = Argb(ToolbarPicture(name, 2));
    big.setDevicePixelRatio(1);
    painter.drawImage(x + 2, 102, big.scaled(96, 96));
    x += 100;
  }
  painter.end();
  const QByteArray env = qgetenv("QUILLMONT_PICTURE_FOLDER");
  const QString folder = env.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(env);
  EXPECT_TRUE(sheet.save(folder + "/toolbar-pictures.png"));
}
