// results/: the summary screen.
#pragma once

#include "app/session.h"

namespace results {

class frm_summary : public app::Screen {
public:
  explicit frm_summary(ui::Application& app);
};

} // namespace results
