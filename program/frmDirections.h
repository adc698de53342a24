// The general directions shown once before the first timed section of each test.
#pragma once

#include "app/session.h"

#include <string>

namespace program {

/// The directions text, exactly as the screen shows it.
std::string directionsText();

class frmDirections : public app::Screen {
public:
  explicit frmDirections(ui::Application& app);

  void Form_Load() override;
  void Form_Activate() override;
  void Label5_Click();
  void rtf1_Click();
  void rtf1_GotFocus();
  void rtf2_KeyPress(char key);
  void rtf2_MouseMove();
};

} // namespace program
