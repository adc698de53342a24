// The start-up screen: copies the store to the working files and either waits for the
// candidate to start a test or, when the first test of the series has been sat, hands over
// to the summary at once.
#pragma once

#include "app/session.h"
#include "data/store.h"

#include <optional>

namespace app {

class frm_Welcome : public Screen {
public:
  explicit frm_Welcome(ui::Application& app);

  void Form_Load() override;
  void Form_Activate() override {}
  void Image1_Click();

  /// The tables copied at start-up (kept, as the start-up reads the test status from them).
  const std::optional<data::StoreTables>& tables() const { return tables_; }

private:
  std::optional<data::StoreTables> tables_;
};

} // namespace app
