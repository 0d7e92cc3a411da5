#include "window_table.h"

#include "about_window.h"
#include "operators_window.h"
#include "password_window.h"
#include "window_catalogue.h"

void registerWindows()
{
    using namespace WindowCatalogue;
    addModal<TFormUsers>("Xtgl_czyjqxdy");
    addModal<TFmXgmm>("Xtgl_xgmm");
    addModal<TFmGy>("Help_gy");
}
