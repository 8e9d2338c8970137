#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

/// The find bar under the tree: the text to find, buttons for the previous and next match,
/// the number of matches, and a button that hides the bar. Escape in the bar hides it too.
class TFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TFindBar(QWidget* parent = nullptr);

    /// Shows the bar with its text selected and the focus in it.
    void Open();
    /// Shows "N of M", "Not found" for a text no node holds, nothing for no text.
    void ShowCount(qsizetype position, qsizetype matches);

    QLineEdit* Edit;
    QToolButton *BtnPrevious, *BtnNext, *BtnClose;
    QLabel* Count;

signals:
    /// The bar was hidden by the user.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
