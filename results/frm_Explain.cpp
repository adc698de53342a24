#include "results/frm_Explain.h"

namespace results {
frm_Explain::frm_Explain(ui::Application& app) : app::Screen(app, "frm_Explain") {}
} // namespace results
