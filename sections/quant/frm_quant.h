// sections/quant: the Quantitative section screen.
#pragma once

#include "app/session.h"

namespace quant {

class frm_quant : public app::Screen {
public:
  explicit frm_quant(ui::Application& app);
};

} // namespace quant
