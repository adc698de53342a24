// results/: the answer explanation review.
#pragma once

#include "app/session.h"

namespace results {

class frm_Explain : public app::Screen {
public:
  explicit frm_Explain(ui::Application& app);
};

} // namespace results
