#include "app/screens.h"

#include "app/frmDirections.h"
#include "app/frm_Welcome.h"
#include "results/frm_Explain.h"
#include "results/frm_progress.h"
#include "results/frm_summary.h"
#include "sections/quant/frm_quant.h"
#include "sections/verbal/frm_verbal.h"

namespace app {

namespace {
template <class T> ui::Application::Factory factory() {
  return [](ui::Application& a) { return std::make_unique<T>(a); };
}

// Closing a window the ordinary way must never lose a finished test: outside the sections it
// asks the summary's exit question and commits on Yes.
void closeOutsideSection(ui::Form& form) {
  ui::Application& app = form.app();
  const ui::Answer answer = app.platform().messageBox(ui::cautiousQuestion(
      "Do you really want to exit", ui::Icon::Exclamation, "Diagnostic KORVAT"));
  if (answer == ui::Answer::Yes)
    commitAndEnd(app);
}
} // namespace

void registerScreens(ui::Application& app) {
  app.registerScreen("frm_Welcome", factory<frm_Welcome>());
  app.registerScreen("frmDirections", factory<frmDirections>());
  app.registerScreen("frm_quant", factory<quant::frm_quant>());
  app.registerScreen("frm_verbal", factory<verbal::frm_verbal>());
  app.registerScreen("frm_summary", factory<results::frm_summary>());
  app.registerScreen("frm_Explain", factory<results::frm_Explain>());
  app.registerScreen("frm_progress", factory<results::frm_progress>());
  app.setCloseHandler(closeOutsideSection);
}

bool startProgram(ui::Application& app) {
  return app.dispatch([&] { app.show("frm_Welcome"); });
}

} // namespace app
