#pragma once
#include <QFileDialog>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

/// What a file dialog keeps between its uses, as the window's dialog components do.
struct TFileDialogState {
    /// The dialog's caption; empty for the platform's own.
    QString Title;
    /// Entries "Text|pattern", joined by '|'; empty for none.
    QString Filter;
    /// The default extension as stored ("*.prj"), star and dot included.
    QString DefaultExt;
    /// The file chosen last, proposed the next time.
    QString FileName;
};

/// The application title: the title of every error box and message box.
QString ApplicationTitle();
/// Gives the running application its title as its name. It sets no display name: Qt would
/// append that to the title of every window it hands the window system.
void SetApplicationTitle();

/// Everything the main window asks the user, so that tests can answer in its place.
class IDialogs {
public:
    virtual ~IDialogs() = default;
    /// Runs an open-file dialog; the chosen file, or nothing when the user cancels.
    virtual std::optional<QString> OpenFile(QWidget* owner, const TFileDialogState& dialog) = 0;
    /// Runs a save-file dialog; the chosen file, or nothing when the user cancels.
    virtual std::optional<QString> SaveFile(QWidget* owner, const TFileDialogState& dialog) = 0;
    /// The error box: modal, titled with the application title, an error icon and OK.
    virtual void ErrorBox(QWidget* owner, const QString& text) = 0;
    /// A plain message: modal, centred on the screen, titled with the application title, no
    /// icon, OK. A text too tall for the screen scrolls in a dialog the user can resize.
    virtual void Message(QWidget* owner, const QString& text) = 0;
};

/// The dialogs on screen.
class TQtDialogs : public IDialogs {
public:
    std::optional<QString> OpenFile(QWidget* owner, const TFileDialogState& dialog) override;
    std::optional<QString> SaveFile(QWidget* owner, const TFileDialogState& dialog) override;
    void ErrorBox(QWidget* owner, const QString& text) override;
    void Message(QWidget* owner, const QString& text) override;
};

/// The dialog Message shows `text` in, not yet shown: a message box when it fits in the screen's
/// available height, else a resizable dialog no bigger than the screen whose read-only text
/// (lines as they are, not wrapped) scrolls, with OK below. Modal, centred on the screen.
std::unique_ptr<QDialog> MakeMessageDialog(const QString& text);

/// "Text|pattern|Text|pattern" as Qt name filters; each entry shows its text only, and its
/// patterns match whatever the letter case of the file names.
QStringList QtNameFilters(const QString& filter);
/// The Qt dialog `dialog` describes, not yet shown. As in the platform's dialog, a name
/// pattern typed in the file-name box ("*.lst", "lib/*.pas", several joined by ';') and
/// confirmed filters the list by it (and opens the folder before it) instead of choosing it.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const TFileDialogState& dialog, QFileDialog::AcceptMode mode);
