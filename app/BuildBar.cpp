/*
 * Fills a row of combo boxes with build settings and reads the user's picks back as strings, next
 * to a label that shortens its text and a bar that announces changed options. Each entry keeps its
 * plain string as item data, apart from the shown text, and the getters return that data. Show
 * decides which boxes are visible, and the getters for mode, configuration and platform depend on
 * it: a hidden box reads as empty.
 */
#include "BuildBar.h"

#include "pascal/Targets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QString Shown(const std::string& text) { return QString::fromStdString(text); }

/// Fills `box` with `items` and selects `current` (letter case ignored), adding it first when
/// it is not among them.
void Fill(QComboBox* box, const std::vector<std::string>& items, const std::string& current)
{
    // Holds back the box's own signals, such as currentIndexChanged, while clearing and refilling
    // pass through passing selections.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const std::string& item : items)
        box->addItem(Shown(item), Shown(item));
    // MatchFixedString ignores case, so with "Debug" and "Release" listed, "debug" selects index 0
    // and is later read back as "Debug". "Custom" would give -1 and be inserted at 0. An empty
    // value with no match stays at -1: nothing is selected and the data reads as an empty string.
    int at = box->findData(Shown(current), Qt::UserRole, Qt::MatchFixedString);
    if (at < 0 && !current.empty()) {
        box->insertItem(0, Shown(current), Shown(current));
        at = 0;
    }
    box->setCurrentIndex(at);
}

std::string Chosen(const QComboBox* box)
{
    // isHidden tells what setVisible last asked for this box, so a pick can be read before the
    // window is on screen, when isVisible would still be false.
    return box->isHidden() ? std::string() : box->currentData().toString().toStdString();
}

} // namespace

// Room for one letter and the ellipsis is enough; QLabel's own minimum would keep the layout from
// getting narrower than the text.
QSize TElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance("W…"), QLabel::minimumSizeHint().height()}; }

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), 0, -margin(), 0);
    painter.setPen(palette().color(foregroundRole()));
    // Only the painted text is cut; text() keeps the full string, so a wider label shows more at
    // the next paint.
    painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

TBuildBar::TBuildBar(QWidget* parent) : QFrame(parent)
{
    setObjectName("BuildBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto box = [&](const char* name, const char* caption, QLabel** label) {
        auto* l = new QLabel(caption);
        auto* b = new QComboBox;
        b->setObjectName(name);
        b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        l->setBuddy(b);
        row->addWidget(l);
        row->addWidget(b);
        if (label)
            *label = l;
        // activated comes from the user's choice only, not from setCurrentIndex, and also when the
        // same entry is picked again.
        connect(b, &QComboBox::activated, this, &TBuildBar::Changed);
        return b;
    };
    CbTarget = box("CbTarget", "Target:", nullptr);
    CbBuildMode = box("CbBuildMode", "Mode:", &LblBuildMode);
    CbConfig = box("CbConfig", "Config:", &LblConfig);
    CbPlatform = box("CbPlatform", "Platform:", &LblPlatform);
    LblDefines = new TElidedLabel;
    LblDefines->setObjectName("LblDefines");
    LblDefines->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(LblDefines, 1);
    // Must come last, since Show uses all the boxes and labels created above.
    Show({});
}

void TBuildBar::Show(const TShown& shown)
{
    {
        const QSignalBlocker quiet(CbTarget);
        CbTarget->clear();
        // The default's entry stays at index 0 with empty data, which is how Target() reports that
        // no target was chosen.
        CbTarget->addItem(shown.DefaultTarget.empty() ? QString("Project's")
                                                      : Shown(shown.DefaultTarget) + " (project's)",
                          QString());
        for (const std::string& target : TargetNames())
            CbTarget->addItem(Shown(target), Shown(target));
        const int at = shown.Target.empty() ? 0 : CbTarget->findData(Shown(shown.Target));
        CbTarget->setCurrentIndex(at < 0 ? 0 : at);
    }
    const TBuildChoices& c = shown.Choices;
    // With no mode chosen the default is selected by name, so BuildMode() then returns that name,
    // not an empty string.
    Fill(CbBuildMode, c.BuildModes, shown.BuildMode.empty() ? c.DefaultBuildMode : shown.BuildMode);
    Fill(CbConfig, c.Configs, shown.Config);
    Fill(CbPlatform, c.Platforms, shown.Platform);
    // Visibility follows the lists of choices, not the box contents: Fill may have added a current
    // value to a box whose list is empty.
    const bool lazarus = !c.BuildModes.empty(), delphi = !c.Configs.empty() || !c.Platforms.empty();
    for (QWidget* w : {static_cast<QWidget*>(LblBuildMode), static_cast<QWidget*>(CbBuildMode)})
        w->setVisible(lazarus);
    for (QWidget* w : {static_cast<QWidget*>(LblConfig), static_cast<QWidget*>(CbConfig),
                       static_cast<QWidget*>(LblPlatform), static_cast<QWidget*>(CbPlatform)})
        w->setVisible(delphi);
    LblDefines->setText(shown.Defines.empty() ? QString() : "Defines: " + Shown(shown.Defines));
    LblDefines->setToolTip(Shown(shown.DefinesList).trimmed());
}

std::string TBuildBar::Target() const { return CbTarget->currentData().toString().toStdString(); }

std::string TBuildBar::BuildMode() const { return Chosen(CbBuildMode); }

std::string TBuildBar::Config() const { return Chosen(CbConfig); }

std::string TBuildBar::Platform() const { return Chosen(CbPlatform); }

TOutOfDateBar::TOutOfDateBar(QWidget* parent) : QFrame(parent)
{
    setObjectName("PnlOutOfDate");
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 245, 200));
    // The text colour is set along with the pale background, so it stays readable under a dark
    // theme.
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 2, 1);
    row->setSpacing(6);
    Text = new QLabel("Options changed: Build to apply");
    Text->setObjectName("LblOutOfDate");
    row->addWidget(Text, 1);
    BtnBuild = new QPushButton("Build");
    BtnBuild->setObjectName("BtnOutOfDateBuild");
    row->addWidget(BtnBuild);
    hide();
}
