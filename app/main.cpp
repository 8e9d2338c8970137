// quillmont: the window program. `quillmont [PROJECT]`: a project (*.dpr, *.lpr, *.lpi, *.lpk,
// *.dproj, *.dpk) or an overview file (*.lst) named on the command line is opened at start; the
// settings files are read from the folder it is started in.
#include "Dialogs.h"
#include "fmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationTitle();
    TQtDialogs dialogs;
    TFrmMain FrmMain(dialogs);
    FrmMain.show();
    OpenFromCommandLine(FrmMain, QCoreApplication::arguments());
    return app.exec();
}
