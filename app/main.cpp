// quillmont: the window program. `quillmont [PROJECT]`: a project (*.dpr, *.lpr, *.lpi, *.lpk,
// *.dproj, *.dpk) or an overview file (*.lst) named on the command line is opened at start; the
// settings files are read from the folder it is started in, or, started without a project in a
// folder that has none (from the desktop, in the home folder), from the user's settings folder.
#include "Dialogs.h"
#include "fmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationTitle();
    TQtDialogs dialogs;
    const QStringList arguments = QCoreApplication::arguments();
    TFrmMain FrmMain(dialogs, nullptr, arguments.size() <= 1);
    FrmMain.show();
    OpenFromCommandLine(FrmMain, arguments);
    return app.exec();
}
