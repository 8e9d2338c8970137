#pragma once

#include <QCursor>
#include <QIcon>
#include <QList>
#include <QPixmap>

/// The seven images of the main window's image list `Icons`, index 0 to 6, each 16 x 12 with
/// transparency: 0 the arrow, 1 the project, 2 the project faded, 3 the form tile, 4 to 6 the
/// yellow, green and cyan unit tiles.
QList<QPixmap> IconPictures();

/// `picture` greyed: each pixel's brightness halfway to white, in grey, its transparency kept.
/// The look of a library unit's node.
QPixmap GreyedPicture(const QPixmap& picture);

/// `picture` greyed (GreyedPicture) with a red cross in its bottom right corner, on a white
/// halo: the look of a missing unit's node.
QPixmap MissingPicture(const QPixmap& picture);

/// A 24 x 24 toolbar picture with transparency by name: "project" (Open and Build), "load",
/// "save" or "graph". A null pixmap for any other name.
QPixmap ToolbarPicture(const char* name);
/// The toolbar picture `name` for a screen of `scale` device pixels per pixel: 1 gives
/// ToolbarPicture(name); 2 or more a drawing of the same picture, 24 * scale pixels square, with
/// that device pixel ratio, its outlines one device pixel wide. A null pixmap for an unknown name.
QPixmap ToolbarPicture(const char* name, int scale);
/// The toolbar picture `name` at 1x and 2x: the one a screen's scale asks for is drawn, not
/// stretched. A null icon for an unknown name.
QIcon ToolbarIcon(const char* name);

/// The maker's logo for the About window, 320 x 240, no transparency.
QPixmap LogoPicture();

/// The pointer `VT`: 32 x 32, black on transparent, hot spot at the top-left corner (0, 0).
QCursor VtCursor();
