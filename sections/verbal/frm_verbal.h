// sections/verbal: the Verbal section screen.
#pragma once

#include "app/session.h"

namespace verbal {

class frm_verbal : public app::Screen {
public:
  explicit frm_verbal(ui::Application& app);
};

} // namespace verbal
