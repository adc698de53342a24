#include "results/frm_summary.h"

namespace results {
frm_summary::frm_summary(ui::Application& app) : app::Screen(app, "frm_summary") {}
} // namespace results
