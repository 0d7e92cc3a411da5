#include "window_table.h"

#include "about_window.h"
#include "company_window.h"
#include "departments_window.h"
#include "log_window.h"
#include "lookup_windows.h"
#include "numbering_window.h"
#include "operators_window.h"
#include "password_window.h"
#include "report_editor.h"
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
    addChild<TFmBxl>("Ywcl_bxl");
    addChild<TFmThfs>("Ywcl_thfs");
    addChild<TFmYfgs>("Ywcl_yfgs");
    addChild<TFmBackCode_Org>("Ywcl_hdgsjg");
    addModal<TFmGy>("Help_gy");
    // Designing bill templates is open to every operator, like changing one's password.
    add("Xtgl_bbmbsj", [](QWidget *mainWindow) {
        TFormEReportEditor editor(mainWindow);
        editor.ShowModal();
    });
}
