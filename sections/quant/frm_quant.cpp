#include "sections/quant/frm_quant.h"

namespace quant {
frm_quant::frm_quant(ui::Application& app) : app::Screen(app, "frm_quant") {}
} // namespace quant
