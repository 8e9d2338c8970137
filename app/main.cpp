// quillmont: the window program. It takes no arguments; the settings files are read from the
// folder it is started in.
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
    return app.exec();
}
