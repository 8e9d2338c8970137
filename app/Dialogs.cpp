#include "Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QString ApplicationTitle() { return QStringLiteral("Quillmont"); }

void SetApplicationTitle() { QApplication::setApplicationName(ApplicationTitle()); }

QStringList QtNameFilters(const QString& filter)
{
    QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + QString(parts[i + 1]).replace(u';', u' ') + ")";
    return filters;
}

namespace {

/// Qt's own file dialog, where a confirmed name pattern filters the list.
class TFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* files = findChild<QFileSystemModel*>();
        QString typed = edit ? edit->text().trimmed() : QString();
        if (!files || !(typed.contains(u'*') || typed.contains(u'?'))) {
            QFileDialog::accept();
            return;
        }
        if (qsizetype slash = typed.lastIndexOf(u'/'); slash >= 0) {
            const QString folder = typed.left(slash + 1);
            setDirectory(QDir::isAbsolutePath(folder) ? folder : directory().absoluteFilePath(folder));
            typed = typed.mid(slash + 1);
            edit->setText(typed);
        }
        // The list shows what the pattern matches; the filter box keeps its entry, as it does
        // in the platform's dialog, and choosing an entry there brings its patterns back.
        QStringList patterns = typed.split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        files->setNameFilters(patterns);
    }
};

} // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const TFileDialogState& dialog, QFileDialog::AcceptMode mode)
{
    std::unique_ptr<QFileDialog> d = std::make_unique<TFileDialog>(owner, dialog.Title);
    // Qt's own dialog: its filters ignore letter case, as the file system the projects come from.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setOption(QFileDialog::HideNameFilterDetails);
    d->setOption(QFileDialog::DontConfirmOverwrite);
    d->setAcceptMode(mode);
    d->setFileMode(QFileDialog::AnyFile);
    if (!dialog.Filter.isEmpty())
        d->setNameFilters(QtNameFilters(dialog.Filter));
    QString ext = dialog.DefaultExt;
    while (ext.startsWith(u'*') || ext.startsWith(u'.'))
        ext.remove(0, 1);
    d->setDefaultSuffix(ext);
    if (!dialog.FileName.isEmpty()) {
        QFileInfo last(dialog.FileName);
        d->setDirectory(last.absolutePath());
        d->selectFile(last.fileName());
    } else {
        d->setDirectory(QDir::currentPath());
    }
    return d;
}

namespace {

std::optional<QString> Run(QWidget* owner, const TFileDialogState& dialog, QFileDialog::AcceptMode mode)
{
    auto d = MakeFileDialog(owner, dialog, mode);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty())
        return std::nullopt;
    return d->selectedFiles().front();
}

} // namespace

std::optional<QString> TQtDialogs::OpenFile(QWidget* owner, const TFileDialogState& dialog)
{
    return Run(owner, dialog, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtDialogs::SaveFile(QWidget* owner, const TFileDialogState& dialog)
{
    return Run(owner, dialog, QFileDialog::AcceptSave);
}

void TQtDialogs::ErrorBox(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, owner);
    box.exec();
}

std::unique_ptr<QDialog> MakeMessageDialog(const QString& text)
{
    // No owner: the dialog is centred on the screen, not on the window.
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The window frame's title bar and borders come on top of the box's own height.
    constexpr int kFrame = 80;
    if (box->sizeHint().height() <= room.height() - kFrame)
        return box;

    auto dialog = std::make_unique<QDialog>();
    dialog->setWindowTitle(ApplicationTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(dialog.get());
    auto* view = new QPlainTextEdit(text);
    view->setObjectName("MessageText");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    column->addWidget(buttons);
    // As wide as the longest line where the screen allows, and as tall as the screen allows.
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int width = std::clamp(widest + 60, 320, room.width() * 4 / 5);
    const int height = std::max(240, (room.height() - kFrame) * 4 / 5);
    dialog->resize(width, height);
    dialog->move(room.center() - QPoint(width / 2, height / 2));
    return dialog;
}

void TQtDialogs::Message(QWidget*, const QString& text) { MakeMessageDialog(text)->exec(); }
