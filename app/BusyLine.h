#pragma once
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

/// Runs a long piece of work off the GUI thread while the window stays responsive, and shows
/// its progress in the status line. While the work runs, the window's input is held back (its
/// menus, shortcuts, buttons and tree), but for the line's Cancel button and Escape; a close of
/// the window cancels the work and closes once it has stopped. Once the work has run for a
/// second the line shows what is done, a progress bar and Cancel.
class TBusyLine : public QWidget {
    Q_OBJECT
public:
    /// Told how much of the work is done and of how much (0: unknown); returns false once the
    /// user has cancelled, and the work should then stop soon.
    using TProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    explicit TBusyLine(QWidget* parent = nullptr);

    /// Runs `work` on a thread of its own and returns when it has ended, with its error rethrown
    /// here. `what` is shown before the progress ("Loading Big.lst").
    void Run(const QString& what, const std::function<void(const TProgress&)>& work);
    /// True while Run runs.
    bool Busy() const { return busy_; }
    /// Asks the running work to stop.
    void Cancel();

    QLabel* Text;
    QProgressBar* Bar;
    QPushButton* BtnCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool busy_ = false;
    /// Set by Cancel, read by the work's progress calls.
    std::atomic<bool> cancelled_{false};
    bool closeAfter_ = false;
};
