// report-editor: the report editor on its own, on a template given on the command line or on an empty report.
#include "application.h"
#include "report_editor.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() > 2) {
        std::fputs("usage: report-editor [template.ept]\n", stderr);
        return 2;
    }
    TFormEReportEditor editor;
    if (args.size() == 2)
        editor.OpenReport(args[1]);
    editor.showMaximized();
    return QApplication::exec();
}
