#include "sections/verbal/frm_verbal.h"

namespace verbal {
frm_verbal::frm_verbal(ui::Application& app) : app::Screen(app, "frm_verbal") {}
} // namespace verbal
