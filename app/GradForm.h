#pragma once
#include <QColor>
#include <QFont>
#include <QMainWindow>

/// A main window whose caption is painted as a horizontal colour gradient, from black at the
/// left to GradientStopColor at the right, when the system does not draw its own. Under a
/// window manager the title bar belongs to the system, as on systems that draw gradient
/// captions themselves, so the settings are kept and the system's title bar is shown.
class TGradientForm : public QMainWindow {
public:
    using QMainWindow::QMainWindow;

    /// Colour at the right end of the active caption.
    QColor GradientStopColor = Qt::red;
    /// Paint as the systems with built-in gradient captions do.
    bool UseWin98Gradient = true;
    /// Take the system's caption font in place of CaptionFont.
    bool UseSystemCaptionFont = true;
    QFont CaptionFont;
};
