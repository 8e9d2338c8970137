/*
 * Runs a callback on a thread of its own while a nested event loop keeps the window alive, and
 * shows the callback's progress in a row of widgets. The worker reports through atomics, which a
 * timer on the GUI thread reads to update the widgets. Cancelling only sets a flag, which the work
 * sees as false from its next progress call. Run joins the worker before it returns, so the worker
 * can use Run's locals by reference.
 */
#include "BusyLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace {
/// How long the work runs before the line shows it.
constexpr int kShowAfterMs = 1000;
constexpr int kPollMs = 50;
} // namespace

TBusyLine::TBusyLine(QWidget* parent) : QWidget(parent)
{
    setObjectName("BusyLine");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    Text = new QLabel;
    Text->setObjectName("BusyText");
    Bar = new QProgressBar;
    Bar->setObjectName("BusyBar");
    Bar->setFixedWidth(160);
    Bar->setMaximumHeight(15);
    Bar->setTextVisible(true);
    BtnCancel = new QPushButton("Cancel");
    BtnCancel->setObjectName("BtnBusyCancel");
    BtnCancel->setMaximumHeight(17);
    row->addWidget(Text);
    row->addWidget(Bar);
    row->addWidget(BtnCancel);
    connect(BtnCancel, &QPushButton::clicked, this, &TBusyLine::Cancel);
    hide();
}

void TBusyLine::Cancel() { cancelled_ = true; }

void TBusyLine::Run(const QString& what, const std::function<void(const TProgress&)>& work)
{
    // Put back on every way out, also when the work's error leaves Run as an exception.
    QScopedValueRollback<bool> busy(busy_, true);
    cancelled_ = false;
    closeAfter_ = false;
    std::atomic<std::uint64_t> done{0}, total{0};
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    QEventLoop loop;
    const TProgress progress = [&](std::uint64_t d, std::uint64_t t) {
        done = d;
        total = t;
        return !cancelled_.load();
    };
    qApp->installEventFilter(this);
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        // Queued because the loop belongs to the GUI thread. A quit posted before exec starts is
        // delivered once the loop runs, so the wait still ends.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(kPollMs);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (clock.elapsed() < kShowAfterMs || finished)
            return;
        const std::uint64_t t = total, d = std::min<std::uint64_t>(done, t);
        Text->setText(cancelled_ ? QString("Cancelling...") : what);
        if (t == 0) {
            Bar->setRange(0, 0); // no size known: the bar only shows that work goes on
        } else {
            // A fixed range, as the bar counts in int while the sizes have 64 bits: 3 done of 4
            // gives 750.
            Bar->setRange(0, 1000);
            Bar->setValue(static_cast<int>(d * 1000 / t));
        }
        BtnCancel->setEnabled(!cancelled_);
        show();
    });
    poll.start();
    if (!finished)
        loop.exec();
    worker.join();
    poll.stop();
    qApp->removeEventFilter(this);
    hide();
    // The zero timer fires from a later pass of the event loop, when Run has returned and the
    // filter no longer refuses the close.
    if (closeAfter_)
        QTimer::singleShot(0, window(), &QWidget::close);
    if (error)
        std::rethrow_exception(error);
}

bool TBusyLine::eventFilter(QObject* watched, QEvent* event)
{
    if (!busy_)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        // Refused for now, since the worker still uses Run's locals; closeAfter_ makes Run repeat
        // the close after the join.
        if (watched == window()) {
            cancelled_ = true;
            closeAfter_ = true;
            event->ignore();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            cancelled_ = true;
        return watched != BtnCancel;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::ContextMenu:
        return watched != BtnCancel;
    default:
        return false;
    }
}
