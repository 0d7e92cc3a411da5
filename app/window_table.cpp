#include "window_table.h"

#include "about_window.h"
#include "window_catalogue.h"

void registerWindows()
{
    using namespace WindowCatalogue;
    addModal<TFmGy>("Help_gy");
}
