#pragma once
#include "projects/BuildChoices.h"

#include <QFrame>
#include <QLabel>

#include <string>

class QComboBox;
class QPushButton;

/// A one-line label that ends its text with "…" where it does not fit, and may be narrower
/// than its text.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// The build settings above the tree: the target; the build mode of a Lazarus project or the
/// configuration and platform of a Delphi one (hidden for other files); the defines the last
/// build started from, short, with the full list as the tooltip. Changed is emitted when the
/// user picks another entry, never when the bar is filled.
class TBuildBar : public QFrame {
    Q_OBJECT
public:
    explicit TBuildBar(QWidget* parent = nullptr);

    /// What the bar shows: the project file's choices and the values in force.
    struct TShown {
        TBuildChoices Choices;
        /// The target chosen; empty for the project's default, named `DefaultTarget`.
        std::string Target, DefaultTarget;
        /// The build mode chosen; empty for the project's default mode.
        std::string BuildMode;
        std::string Config, Platform;
        /// DefinesSummary and DefinesList of the last build.
        std::string Defines, DefinesList;
    };
    /// Fills the boxes. A value in force that is not among the choices is shown as one.
    void Show(const TShown& shown);

    /// The target picked; empty for the project's default.
    std::string Target() const;
    /// The build mode picked; empty when the project has none.
    std::string BuildMode() const;
    std::string Config() const;
    std::string Platform() const;

    QComboBox *CbTarget, *CbBuildMode, *CbConfig, *CbPlatform;
    QLabel *LblBuildMode, *LblConfig, *LblPlatform;
    TElidedLabel* LblDefines;

signals:
    void Changed();
};

/// The line above the tree telling that options changed since the tree was built, with a
/// button that builds again. Hidden until shown.
class TOutOfDateBar : public QFrame {
    Q_OBJECT
public:
    explicit TOutOfDateBar(QWidget* parent = nullptr);

    QLabel* Text;
    QPushButton* BtnBuild;
};
