/*
 * Draws a scope graph as boxes and arrows in a view that zooms and drags, with controls that
 * choose what is drawn. ShowScope leaves a request for one long-lived worker thread, which
 * computes the layout and queues the result back to the window's thread, where Draw fills the
 * scene. The mutex guards the waiting request, the serial number and the two state flags; the
 * scene and the drawn graph belong to the window's thread alone. Each new scope or message raises
 * the serial, so an overtaken layout is dropped. Clicks travel back from item to node index to
 * vertex.
 */
#include "GraphPane.h"

#include "analysis/ScopeDot.h"
#include "core/Errors.h"
#include "core/TextCodec.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr int kNodeRole = 0; // the data key of a node item: its index in the scope

QColor Colour(const char* text) { return QColor(QString::fromLatin1(text)); }

QString Text(const std::string& bytes) { return QString::fromStdString(ToUtf8(bytes)); }

QPointF Point(TLayoutPoint p) { return {p.X, p.Y}; }

/// A node: a rounded box filled by its kind, its label elided to fit.
class TNodeItem : public QGraphicsItem {
public:
    // The item's position is the node's centre and its box lies round that origin: a node 80 by 20
    // gets a box from (-40, -10) to (40, 10). The index stored under kNodeRole is what NodeAt
    // reads back, so it must be the node's place in the scope's list.
    TNodeItem(const TScopeNode& node, const TLaidNode& at, long index)
        : label_(Text(node.Label)), box_(-at.Width / 2, -at.Height / 2, at.Width, at.Height)
    {
        setPos(Point(at.Centre));
        setData(kNodeRole, QVariant::fromValue<qlonglong>(index));
        fill_ = Colour(node.NotFound ? ScopeColour::NotFoundFill : ScopeNodeFill(node.Kind));
        text_ = node.NotFound ? Colour(ScopeColour::NotFoundText) : QColor(Qt::black);
        // Not found wins over a cycle for the colour, but the width below looks at the mark alone:
        // a missing unit in a cycle has the not-found border at width 2. A focus node stands out
        // by its width of 3, not by a colour.
        border_ = node.NotFound                         ? Colour(ScopeColour::NotFoundBorder)
                  : node.Mark == TScopeMark::smCycle    ? Colour(ScopeColour::Cycle)
                                                        : QColor(0x50, 0x50, 0x50);
        width_ = node.Mark == TScopeMark::smFocus ? 3 : node.Mark == TScopeMark::smCycle ? 2 : 1;
        folder_ = node.Kind == TScopeNodeKind::nkProject;
        setAcceptHoverEvents(true);
        setZValue(1);
    }
    QRectF boundingRect() const override { return box_.adjusted(-3, -3, 3, 3); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        // Hovering widens thin borders to 2 but leaves the focus node's 3 as it is.
        p->setPen(QPen(hover_ ? QColor(0x1f, 0x5f, 0xbf) : border_, hover_ ? std::max(width_, 2.0) : width_));
        p->setBrush(fill_);
        if (folder_) {
            // A folder's tab on the project's box.
            QPainterPath path;
            path.addRoundedRect(box_, 3, 3);
            path.addRect(QRectF(box_.right() - 18, box_.top() - 4, 14, 5));
            // The tab reaches one unit into the box, so simplified() joins the two into one
            // outline with no line between them.
            p->drawPath(path.simplified());
        } else {
            p->drawRoundedRect(box_, 7, 7);
        }
        // Scene units are the layout's points: a 10-unit face fits the width it reserved.
        QFont font = p->font();
        font.setPixelSize(10);
        p->setFont(font);
        p->setPen(text_);
        const QRectF inside = box_.adjusted(5, 0, -5, 0);
        p->drawText(inside, Qt::AlignCenter, QFontMetricsF(font).elidedText(label_, Qt::ElideMiddle, inside.width()));
    }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override
    {
        hover_ = true;
        update();
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override
    {
        hover_ = false;
        update();
    }

private:
    QString label_;
    QRectF box_;
    QColor fill_, text_, border_;
    double width_ = 1;
    bool folder_ = false, hover_ = false;
};

/// The arrows of one look (colour, width, dashes) as two paths: their curves and their heads.
/// A few items in all, however many arrows: a scene of thousands of items is slow to build.
struct TArrowStroke {
    QPen Pen;
    QPainterPath Curves, Heads;
};

/// Adds the arrows: curves and heads one pair of items a look, counts one item each.
void AddArrows(QGraphicsScene& scene, const TScopeGraph& graph, const TScopeLayout& layout)
{
    // The key is colour, width and whether the line is dashed. Arrows that agree in all three
    // share one entry and so one pair of scene items.
    std::map<std::tuple<QRgb, int, bool>, TArrowStroke> strokes;
    for (std::size_t k = 0; k < graph.Arrows.size(); ++k) {
        const TScopeArrow& arrow = graph.Arrows[k];
        // The layout keeps its arrows in the graph's order, so one index serves both lists.
        const TLaidArrow& at = layout.Arrows[k];
        QColor colour(0x33, 0x33, 0x33);
        int width = 1;
        if (arrow.Mark == TScopeMark::smCycle) {
            colour = Colour(ScopeColour::Cycle);
        } else if (arrow.Mark == TScopeMark::smCandidate) {
            colour = Colour(ScopeColour::Cycle);
            width = 3;
        } else if (!ArrowInFocus(graph, arrow)) {
            colour = Colour(ScopeColour::Faint);
        }
        TArrowStroke& stroke = strokes[{colour.rgb(), width, !arrow.Interface}];
        // An empty path means the map has just made this entry, so the pen is set up by the first
        // arrow of the look.
        if (stroke.Curves.isEmpty()) {
            stroke.Pen = QPen(colour, width);
            // A cosmetic pen stays one pixel wide at any zoom, so thin arrows don't vanish when a
            // big graph is zoomed out; the wide candidate arrows scale with the drawing.
            stroke.Pen.setCosmetic(width <= 1);
            if (!arrow.Interface)
                stroke.Pen.setStyle(Qt::DashLine);
        }
        stroke.Curves.moveTo(Point(at.Curve[0]));
        stroke.Curves.cubicTo(Point(at.Curve[1]), Point(at.Curve[2]), Point(at.Curve[3]));
        // The head: a triangle from the curve's end to the tip.
        const QPointF tip = Point(at.Tip), base = Point(at.Curve[3]);
        const QPointF along = tip - base;
        // The vector along the head turned by a right angle and shortened to 0.45: a head 10 long,
        // along (10, 0), gets corners 4.5 to either side of the base, so it is 9 wide.
        const QPointF across(-along.y() * 0.45, along.x() * 0.45);
        stroke.Heads.addPolygon(QPolygonF({tip, base + across, base - across, tip}));

        if (graph.CountLabels || arrow.Count > 1) {
            QGraphicsSimpleTextItem* count = scene.addSimpleText(QString::number(arrow.Count));
            QFont font = count->font();
            font.setPixelSize(9);
            count->setFont(font);
            count->setBrush(colour.darker(120));
            const QRectF r = count->boundingRect();
            count->setPos(Point(at.LabelAt) - QPointF(r.width() / 2, r.height() / 2));
            count->setZValue(0.5);
        }
    }
    // Faint arrows first, under the others.
    std::vector<const TArrowStroke*> order;
    for (const auto& [look, stroke] : strokes)
        order.push_back(&stroke);
    // The comparison puts true before false, so the faint looks come first; the stable sort keeps
    // the map's order within each group.
    std::stable_sort(order.begin(), order.end(), [](const TArrowStroke* a, const TArrowStroke* b) {
        return (a->Pen.color() == Colour(ScopeColour::Faint)) > (b->Pen.color() == Colour(ScopeColour::Faint));
    });
    // Looks are stacked from 0 in steps of 0.01. Four pairs of colour and width, each solid or
    // dashed, make at most eight looks, so the highest is 0.07, below the counts at 0.5 and the
    // nodes at 1. More looks or a bigger step must keep that order.
    double z = 0;
    for (const TArrowStroke* stroke : order) {
        scene.addPath(stroke->Curves, stroke->Pen)->setZValue(z);
        QPen outline(stroke->Pen.color(), 1);
        outline.setCosmetic(true);
        scene.addPath(stroke->Heads, outline, QBrush(stroke->Pen.color()))->setZValue(z);
        z += 0.01;
    }
}

} // namespace

TGraphView::TGraphView(QWidget* parent) : QGraphicsView(parent)
{
    setObjectName("GraphView");
    setDragMode(QGraphicsView::ScrollHandDrag);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setBackgroundBrush(Qt::white);
}

// The limits apply to the resulting scale, not to the factor, and scale() multiplies what is
// there, so the step is worked out backwards: at 7 a factor of 1.25 would give 8.75, is held to 8,
// and the view is scaled by 8/7.
void TGraphView::Zoom(double factor)
{
    const double now = transform().m11();
    const double next = std::clamp(now * factor, 0.02, 8.0);
    scale(next / now, next / now);
}

void TGraphView::Fit()
{
    if (!scene())
        return;
    const QRectF all = scene()->itemsBoundingRect();
    fitInView(all, Qt::KeepAspectRatio);
    // A small graph is not blown up to fill the view: above its natural size the scale goes back
    // to 1.
    if (transform().m11() > 1)
        setTransform(QTransform());
    centerOn(all.center());
}

long TGraphView::NodeAt(const QPoint& point) const
{
    // The view lists the items at a point topmost first. Arrows and counts carry no index, so they
    // are passed over and a node under them is still found.
    for (QGraphicsItem* item : items(point)) {
        const QVariant index = item->data(kNodeRole);
        if (index.isValid())
            return static_cast<long>(index.toLongLong());
    }
    return -1;
}

void TGraphView::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units, and finer devices send less: 60 gives half a step, a factor of
    // about 1.1. Raising 1.2 to the steps makes two half steps equal one whole.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        Zoom(std::pow(1.2, steps));
    // The base class is not called, so the wheel zooms and does not also scroll.
    event->accept();
}

void TGraphView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // The equals key counts too, as plus is its shifted sign on many keyboards.
        if (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal) {
            Zoom(1.25);
            return;
        }
        if (event->key() == Qt::Key_Minus) {
            Zoom(0.8);
            return;
        }
        if (event->key() == Qt::Key_0) {
            Fit();
            return;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void TGraphView::mousePressEvent(QMouseEvent* event)
{
    pressedAt_ = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void TGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first so that its hand drag has ended before a listener reacts to the
    // click.
    QGraphicsView::mouseReleaseEvent(event);
    // A click, not the end of a drag.
    if (event->button() == Qt::LeftButton && (event->position().toPoint() - pressedAt_).manhattanLength() < 4)
        if (long node = NodeAt(event->position().toPoint()); node >= 0)
            emit NodeClicked(node);
}

// Qt delivers the first press and release before this event, so listeners get NodeClicked for a
// node before its NodeDoubleClicked.
void TGraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (long node = NodeAt(event->position().toPoint()); node >= 0) {
            emit NodeDoubleClicked(node);
            return;
        }
    QGraphicsView::mouseDoubleClickEvent(event);
}

TGraphPane::TGraphPane(QWidget* parent) : QWidget(parent)
{
    setObjectName("GraphPane");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    CmbScope = new QComboBox;
    CmbScope->setObjectName("CmbScope");
    // Choice() casts the current index to TScopeChoice, so these entries must stay in the order of
    // that enum's values.
    CmbScope->addItems({"Neighbourhood", "Folders", "Cycle"});
    CmbScope->setToolTip("What the graph shows: the units around the selected one, the folders "
                         "and packages, or the cycle the selected unit is in");
    SpnDepth = new QSpinBox;
    SpnDepth->setObjectName("SpnDepth");
    SpnDepth->setRange(1, 3);
    SpnDepth->setValue(1);
    SpnDepth->setPrefix("Depth ");
    SpnDepth->setToolTip("How many uses away from the selected unit");
    auto tool = [](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    BtnZoomOut = tool("BtnZoomOut", QString::fromUtf8("\u2212"), "Zoom out (Ctrl -)");
    BtnZoomIn = tool("BtnZoomIn", "+", "Zoom in (Ctrl +)");
    BtnFit = tool("BtnFit", "Fit", "The whole graph in view (Ctrl 0)");
    bar->addWidget(CmbScope);
    bar->addWidget(SpnDepth);
    bar->addStretch(1);
    bar->addWidget(BtnZoomOut);
    bar->addWidget(BtnZoomIn);
    bar->addWidget(BtnFit);
    column->addLayout(bar);

    scene_ = new QGraphicsScene(this);
    View = new TGraphView;
    View->setScene(scene_);
    column->addWidget(View, 1);
    LblNote = new QLabel;
    LblNote->setObjectName("LblNote");
    LblNote->setWordWrap(true);
    column->addWidget(LblNote);

    // Connected after the boxes have been filled, so setting them up emits no ChoiceChanged.
    connect(CmbScope, &QComboBox::currentIndexChanged, this, [this] {
        SpnDepth->setEnabled(Choice() == scNeighbourhood);
        emit ChoiceChanged();
    });
    connect(SpnDepth, &QSpinBox::valueChanged, this, [this] { emit ChoiceChanged(); });
    connect(BtnZoomIn, &QToolButton::clicked, View, [this] { View->Zoom(1.25); });
    connect(BtnZoomOut, &QToolButton::clicked, View, [this] { View->Zoom(0.8); });
    connect(BtnFit, &QToolButton::clicked, View, &TGraphView::Fit);
    // The view knows only node indexes; they are turned into vertices here, and a node with a
    // negative vertex emits nothing.
    connect(View, &TGraphView::NodeClicked, this, [this](long node) {
        if (long v = VertexOfNode(node); v >= 0)
            emit UnitClicked(v);
    });
    connect(View, &TGraphView::NodeDoubleClicked, this, [this](long node) {
        if (long v = VertexOfNode(node); v >= 0)
            emit UnitDoubleClicked(v);
    });

    // Started last, when everything the thread may reach has been made.
    worker_ = std::thread([this] { Work(); });
}

TGraphPane::~TGraphPane()
{
    {
        // stop_ changes under the lock so that the worker can't miss it between testing its
        // condition and going to sleep.
        std::lock_guard hold(lock_);
        stop_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    // A layout under way is not interrupted, so this waits for it to end. It must finish before
    // the members go, as the worker uses them.
    worker_.join();
}

TGraphPane::TScopeChoice TGraphPane::Choice() const { return static_cast<TScopeChoice>(CmbScope->currentIndex()); }

int TGraphPane::Depth() const { return SpnDepth->value(); }

// Tells whether a layout is waiting or being made. It can turn false shortly before the result is
// drawn, since Draw still has to come through the event queue; Drawn marks that moment.
bool TGraphPane::Busy() const
{
    std::lock_guard hold(lock_);
    return working_ || waiting_.has_value();
}

void TGraphPane::ShowScope(TScopeGraph scope, std::vector<QString> tips)
{
    {
        std::lock_guard hold(lock_);
        // There is one waiting place, and a newer request overwrites it. If 2 and 3 arrive while 1
        // is being laid out, 2 is never laid out, 1 is dropped by Draw, and 3 is shown.
        waiting_ = TRequest{++serial_, std::move(scope), std::move(tips)};
    }
    LblNote->setText("Laying out...");
    wake_.notify_all();
}

void TGraphPane::ShowMessage(const QString& text)
{
    {
        std::lock_guard hold(lock_);
        ++serial_; // a layout still being made is no longer wanted
        waiting_.reset();
    }
    scene_->clear();
    // Emptied along with the scene, so that the lookups by node or vertex don't answer for a graph
    // no longer on screen.
    shown_ = TScopeGraph();
    layout_ = TScopeLayout();
    LblNote->setText(text);
}

void TGraphPane::Work()
{
    for (;;) {
        TRequest request;
        {
            std::unique_lock hold(lock_);
            // The condition is tested before sleeping and after each wake, so a request left while
            // the worker was busy is taken at once and a stray wake does nothing.
            wake_.wait(hold, [this] { return stop_ || waiting_.has_value(); });
            if (stop_)
                return;
            request = std::move(*waiting_);
            // Moving out of an optional leaves it engaged; without the reset the worker would take
            // the emptied request again.
            waiting_.reset();
            working_ = true;
        }
        TScopeLayout layout;
        QString error;
        try {
            // Runs without the lock, so ShowScope, ShowMessage and Busy don't have to wait for a
            // long layout.
            layout = LayoutScope(request.Scope);
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        {
            std::lock_guard hold(lock_);
            working_ = false;
            if (stop_)
                return;
        }
        // Handed to the window's thread; dropped there when a newer scope was asked for, and
        // dropped by Qt when the pane is gone.
        QMetaObject::invokeMethod(
            this,
            [this, serial = request.Serial, scope = std::move(request.Scope), tips = std::move(request.Tips),
             layout = std::move(layout), error]() mutable {
                Draw(serial, std::move(scope), std::move(tips), std::move(layout), error);
            },
            Qt::QueuedConnection);
    }
}

void TGraphPane::Draw(std::uint64_t serial, TScopeGraph scope, std::vector<QString> tips, TScopeLayout layout,
                      QString error)
{
    {
        std::lock_guard hold(lock_);
        // The serial is compared only now, as it may have moved on while the result lay in the
        // event queue. An overtaken result leaves the scene alone and emits no Drawn.
        if (serial != serial_)
            return;
    }
    scene_->clear();
    if (!error.isEmpty()) {
        shown_ = TScopeGraph();
        layout_ = TScopeLayout();
        LblNote->setText(error);
        emit Drawn();
        return;
    }
    shown_ = std::move(scope);
    layout_ = std::move(layout);
    scene_->setSceneRect(0, 0, layout_.Width, layout_.Height);
    long focus = -1;
    // Scope and layout share their node order, and the index given to each item is the one
    // VertexOfNode and NodeRect take. The tips may be fewer than the nodes; the rest get none.
    for (std::size_t n = 0; n < shown_.Nodes.size(); ++n) {
        auto* item = new TNodeItem(shown_.Nodes[n], layout_.Nodes[n], static_cast<long>(n));
        if (n < tips.size())
            item->setToolTip(tips[n]);
        scene_->addItem(item);
        if (shown_.Nodes[n].Mark == TScopeMark::smFocus)
            focus = static_cast<long>(n);
    }
    AddArrows(*scene_, shown_, layout_);

    // The numbers are filled into the literal before it is joined to the title, so a percent sign
    // in the title is not taken for a placeholder.
    QString note = Text(shown_.Title) + QString(": %1 node(s), %2 arrow(s)")
                                            .arg(shown_.Nodes.size())
                                            .arg(shown_.Arrows.size());
    if (shown_.LeftOut)
        note += QString("; the nearest %1 are drawn, %2 more left out").arg(shown_.Nodes.size()).arg(shown_.LeftOut);
    LblNote->setText(note);

    // Small drawings fit the view; large ones open at a readable size on the focus.
    View->resetTransform();
    const QRectF all = scene_->sceneRect();
    const QSizeF room = View->viewport()->size();
    // The scale at which the whole drawing fits: 1000 by 500 in a view of 800 by 600 gives the
    // smaller of 0.8 and 1.2, so it is fitted; 2000 by 1500 gives 0.4 and opens at 0.6 instead.
    // The floor of 1 avoids dividing by zero for an empty layout.
    const double fit = std::min(room.width() / std::max(all.width(), 1.0), room.height() / std::max(all.height(), 1.0));
    if (fit >= 0.6) {
        View->Fit();
    } else {
        // Zoom multiplies the current scale, so this gives 0.6 only because the transform was
        // reset above.
        View->Zoom(0.6);
        View->centerOn(focus >= 0 ? NodeRect(focus).center() : all.center());
    }
    emit Drawn();
}

long TGraphPane::VertexOfNode(long node) const
{
    if (node < 0 || static_cast<std::size_t>(node) >= shown_.Nodes.size())
        return -1;
    return shown_.Nodes[static_cast<std::size_t>(node)].Vertex;
}

// Searches the nodes in order and returns the first match, or -1 when the vertex is not in the
// drawing.
long TGraphPane::NodeOfVertex(long vertex) const
{
    for (std::size_t n = 0; n < shown_.Nodes.size(); ++n)
        if (shown_.Nodes[n].Vertex == vertex)
            return static_cast<long>(n);
    return -1;
}

// In scene coordinates, turned from the layout's centre to a top left corner: centre (100, 50) and
// size 80 by 20 give (60, 40, 80, 20). An index out of range gives an empty rectangle.
QRectF TGraphPane::NodeRect(long node) const
{
    if (node < 0 || static_cast<std::size_t>(node) >= layout_.Nodes.size())
        return {};
    const TLaidNode& at = layout_.Nodes[static_cast<std::size_t>(node)];
    return {at.Centre.X - at.Width / 2, at.Centre.Y - at.Height / 2, at.Width, at.Height};
}
