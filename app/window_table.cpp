/*
 * Fills the window catalogue with one opener per main-window action name. Most names open a child
 * window of their class through addChild, a few open a modal dialog through addModal, and the
 * template designer gets a hand-written opener. Registering only stores openers; no window is
 * built until WindowCatalogue::open runs one. Since add replaces an entry of the same name, a
 * later registration of a name listed here overrides it.
 */
#include "window_table.h"

#include "about_window.h"
#include "arrival_window.h"
#include "collection_window.h"
#include "company_window.h"
#include "carriers_window.h"
#include "categories_window.h"
#include "consignees_window.h"
#include "consignors_window.h"
#include "departments_window.h"
#include "dispatch_window.h"
#include "drivers_window.h"
#include "employees_window.h"
#include "goods_payout_window.h"
#include "goods_window.h"
#include "ledger_entry_windows.h"
#include "ledger_query_window.h"
#include "lines_window.h"
#include "offices_window.h"
#include "property_window.h"
#include "receipt_windows.h"
#include "registration_window.h"
#include "log_window.h"
#include "lookup_windows.h"
#include "numbering_window.h"
#include "operators_window.h"
#include "password_window.h"
#include "report_editor.h"
#include "reminder_windows.h"
#include "vehicle_file_window.h"
#include "vehicle_management_window.h"
#include "vehicle_statistics_windows.h"
#include "search_window.h"
#include "financial_windows.h"
#include "goods_payment_statistics_window.h"
#include "settlement_statistics_windows.h"
#include "settlement_windows.h"
#include "statistics_windows.h"
#include "waybill_query_window.h"
#include "window_catalogue.h"

void registerWindows()
{
    using namespace WindowCatalogue;
    // Each name must match the one the main window hands to WindowCatalogue::open; a misspelt name
    // registers without complaint, and the real command then reports itself not installed.
    addChild<TFmGsxx>("Xtgl_gsxx");
    addChild<TFmXtbddy>("Xtgl_xtbddy");
    // addModal looks the name up in the permission catalogue once, here, and captures the answer,
    // so the gate a modal command gets is fixed at registration rather than checked against the
    // catalogue at each open.
    addModal<TFormUsers>("Xtgl_czyjqxdy");
    addModal<TFmXgmm>("Xtgl_xgmm");
    addChild<TFmXtrz>("Xtgl_xtrz");
    addChild<TFmBm>("Zldj_bm");
    addChild<TFmYg>("Zldj_yg");
    addChild<TFmProperty>("Zldj_ccdj");
    addChild<TFm_info_line>("Zldj_line");
    addChild<TFm_info_office>("Zldj_office");
    addChild<TFmSj>("Zldj_Sj");
    addChild<TFmKhzl>("Zldj_Tyr");
    addChild<TFmShrzl>("Zldj_shr");
    addChild<TFm_Info_MidClient>("Zldj_MidClient");
    addChild<Tfmwpdy>("Zldj_wpdy");
    addChild<TFmClzl>("Clgl_clzl");
    addChild<TFmclgl>("Clgl_clgl");
    addChild<Taudquery>("Clgl_nstx");
    addChild<Tinsquery>("Clgl_tbtx");
    addChild<TFm_tbtj>("Clgl_tbtj");
    addChild<TFm_nstj>("Clgl_nstj");
    addChild<TFm_sgtj>("Clgl_sgtj");
    addChild<TFm_wxtj>("Clgl_wxtj");
    addChild<TFm_rckztj>("Clgl_rckztj");
    addChild<TFmBxl>("Ywcl_bxl");
    addChild<TFmThfs>("Ywcl_thfs");
    addChild<TFmYfgs>("Ywcl_yfgs");
    addChild<TFmBackCode_Org>("Ywcl_hdgsjg");
    addChild<TFmFhgl>("Ywcl_Fhgl");
    addChild<TFmJddj>("Ywcl_Jddj");
    addChild<TFmFIOsort>("Cwgl_cwszfl");
    addChild<TFmKhqkqk>("Cwgl_Khyfjs");
    addChild<TFmYfsjzeqk>("Cwgl_Sjyfjs");
    addChild<TFm_F_MidClent>("Cwgl_Mid_F");
    addChild<TFmDayIO>("Cwgl_gsrccwsz");
    addChild<TFmZjlz>("Cwgl_Gszjlz");
    addChild<TFmCwsz>("Cwgl_Gscwsz");
    addChild<TFmKhwtjkjs>("Cwgl_Khwtjkjs");
    addChild<TFmDhqr>("Ywcl_Hdfkyfjs");
    addChild<TFmWtjh>("Ywcl_Wtjhk");
    addChild<TFmHdgl>("Ywcl_Hdgl");
    addChild<TFmYdcx>("Tjfx_ydcx");
    addChild<Tfmyftj>("Tjfx_yftj");
    addChild<Tfmmlrtj>("Tjfx_mlrtj");
    addChild<Tfmydaydbfx>("Tjfx_ydaydbfx");
    addChild<TFm_linequery>("Tjfx_line");
    addChild<Tfmkhyfjstj>("Tjfx_khyfjsfx");
    addChild<Tfmsjyfjstj>("Tjfx_sjyfjsfx");
    addChild<Tfmwtjhktj>("Tjfx_wtjhktj");
    addChild<Tfmhdfktj>("Tjfx_hdfktj");
    addChild<Tfmgsdqcwzk>("Tjfx_gsdqcwzk");
    addChild<Tfmgscwsztj>("Tjfx_gscwsztj");
    // The statements have handlers but no menu entry or tool button carries them.
    addChild<Tfmkhyfjsdzd>("Tjfx_tyryfjsdzd");
    addChild<Tfmsjyfjsdzd>("Tjfx_sjyfjsdzd");
    addModal<TFmGy>("Help_gy");
    // The search window's opener goes to SearchWindow instead of the catalogue, so contains and
    // open know no action for it.
    SearchWindow::setOpener(&TFmSearch::open);
    // Designing bill templates is open to every operator, like changing one's password.
    add("Xtgl_bbmbsj", [](QWidget *mainWindow) {
        TFormEReportEditor editor(mainWindow);
        editor.ShowModal();
    });
}
