#include "window_table.h"

#include "about_window.h"
#include "company_window.h"
#include "departments_window.h"
#include "log_window.h"
#include "numbering_window.h"
#include "operators_window.h"
#include "password_window.h"
#include "report_editor.h"
#include "search_window.h"
#include "window_catalogue.h"

void registerWindows()
{
    using namespace WindowCatalogue;
    addChild<TFmGsxx>("Xtgl_gsxx");
    addChild<TFmXtbddy>("Xtgl_xtbddy");
    addModal<TFormUsers>("Xtgl_czyjqxdy");
    addModal<TFmXgmm>("Xtgl_xgmm");
    addChild<TFmXtrz>("Xtgl_xtrz");
    addChild<TFmBm>("Zldj_bm");
    addModal<TFmGy>("Help_gy");
    SearchWindow::setOpener(&TFmSearch::open);
    // Designing bill templates is open to every operator, like changing one's password.
    add("Xtgl_bbmbsj", [](QWidget *mainWindow) {
        TFormEReportEditor editor(mainWindow);
        editor.ShowModal();
    });
}
