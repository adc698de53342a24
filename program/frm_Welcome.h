// The start-up screen: copies the store to the working files and either waits for the
// candidate to start a test or, when the first test of the series has been sat, hands over
// to the summary at once.
#pragma once

#include "app/session.h"

namespace program {

class frm_Welcome : public app::Screen {
public:
  explicit frm_Welcome(ui::Application& app);

  void Form_Load() override;
  void Form_Activate() override {}
  void Image1_Click();
};

} // namespace program
