/*
 * Builds a search row that starts hidden, and handles showing it, hiding it and wording its match
 * count. It does no searching: the edit and the previous and next buttons are public and have no
 * handlers here, and the result comes back through ShowCount. The close button and Escape in the
 * edit both hide the row and emit Closed.
 */
#include "FindBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFindBar::TFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("FindBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    auto* label = new QLabel("Find:");
    row->addWidget(label);
    Edit = new QLineEdit;
    Edit->setObjectName("FindEdit");
    Edit->setPlaceholderText("unit or file name");
    label->setBuddy(Edit);
    row->addWidget(Edit, 1);
    auto button = [&](const char* name, Qt::ArrowType arrow, const char* tip) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        row->addWidget(b);
        return b;
    };
    BtnPrevious = button("BtnFindPrevious", Qt::UpArrow, "Previous match (Shift+F3)");
    BtnNext = button("BtnFindNext", Qt::DownArrow, "Next match (F3)");
    Count = new QLabel;
    Count->setObjectName("FindCount");
    Count->setMinimumWidth(70);
    row->addWidget(Count);
    BtnClose = new QToolButton;
    BtnClose->setObjectName("BtnFindClose");
    BtnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    BtnClose->setAutoRaise(true);
    BtnClose->setToolTip("Close (Esc)");
    row->addWidget(BtnClose);

    Edit->installEventFilter(this);
    // Hidden before the signal, so a handler of Closed already finds the bar gone.
    connect(BtnClose, &QToolButton::clicked, this, [this] {
        hide();
        emit Closed();
    });
    hide();
}

// Selecting the old text lets the next search be typed straight over it.
void TFindBar::Open()
{
    show();
    Edit->setFocus();
    Edit->selectAll();
}

// The position is printed as given, so the caller counts from 1. An empty edit wins over the
// numbers passed.
void TFindBar::ShowCount(qsizetype position, qsizetype matches)
{
    if (Edit->text().isEmpty())
        Count->clear();
    else if (matches == 0)
        Count->setText("Not found");
    else
        Count->setText(QString("%1 of %2").arg(position).arg(matches));
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the key here, so neither the edit nor its parents act on it.
    if (watched == Edit && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        emit Closed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
