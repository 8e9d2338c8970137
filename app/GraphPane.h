#pragma once
#include "analysis/GraphScopes.h"
#include "analysis/ScopeLayout.h"

#include <QGraphicsView>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QComboBox;
class QGraphicsScene;
class QLabel;
class QSpinBox;
class QToolButton;

/// The drawing of a scope: the wheel zooms about the mouse, a drag pans, Ctrl + and Ctrl -
/// zoom, a click or double click on a node tells its unit.
class TGraphView : public QGraphicsView {
    Q_OBJECT
public:
    explicit TGraphView(QWidget* parent = nullptr);
    /// Multiplies the zoom by `factor`, within 1/50 and 8 times.
    void Zoom(double factor);
    /// The whole drawing in view (never larger than its own size).
    void Fit();
    /// The node under a point of the view, or -1.
    long NodeAt(const QPoint& point) const;

signals:
    void NodeClicked(long node);
    void NodeDoubleClicked(long node);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPoint pressedAt_;
};

/// The graph view: which scope to draw (neighbourhood of the selected unit to a depth, folders,
/// the cycle of the selected unit) above the drawing, a note under it. Layouts are made on a
/// thread of their own, one at a time; a scope given while one is laid out replaces any
/// waiting, and only the newest is drawn.
class TGraphPane : public QWidget {
    Q_OBJECT
public:
    enum TScopeChoice { scNeighbourhood = 0, scFolders = 1, scCycle = 2 };

    explicit TGraphPane(QWidget* parent = nullptr);
    ~TGraphPane() override;

    QComboBox* CmbScope;
    QSpinBox* SpnDepth;
    QToolButton *BtnZoomIn, *BtnZoomOut, *BtnFit;
    QLabel* LblNote;
    TGraphView* View;

    TScopeChoice Choice() const;
    int Depth() const;

    /// Lays out `scope` and draws it when done; `tips` holds a tooltip per node (may be empty).
    void ShowScope(TScopeGraph scope, std::vector<QString> tips);
    /// Clears the drawing and says `text` instead.
    void ShowMessage(const QString& text);

    /// True while a layout is being made or waits.
    bool Busy() const;
    /// The scope drawn and its layout (empty before the first).
    const TScopeGraph& Scope() const { return shown_; }
    const TScopeLayout& Layout() const { return layout_; }
    /// The vertex of the unit graph a drawn node stands for, or -1.
    long VertexOfNode(long node) const;
    /// The node drawn for a vertex of the unit graph, or -1.
    long NodeOfVertex(long vertex) const;
    /// Where a drawn node stands in the scene.
    QRectF NodeRect(long node) const;

signals:
    /// The scope choice or depth changed: a new scope is wanted.
    void ChoiceChanged();
    /// A click or double click on the node of a unit (the vertex of the unit graph).
    void UnitClicked(long vertex);
    void UnitDoubleClicked(long vertex);
    /// A layout was drawn.
    void Drawn();

private:
    struct TRequest {
        std::uint64_t Serial = 0;
        TScopeGraph Scope;
        std::vector<QString> Tips;
    };
    void Work();
    void Draw(std::uint64_t serial, TScopeGraph scope, std::vector<QString> tips, TScopeLayout layout, QString error);

    QGraphicsScene* scene_;
    TScopeGraph shown_;
    TScopeLayout layout_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::optional<TRequest> waiting_;
    bool working_ = false, stop_ = false;
    std::uint64_t serial_ = 0;
    std::thread worker_;
};
