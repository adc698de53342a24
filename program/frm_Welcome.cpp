#include "program/frm_Welcome.h"

#include "data/check.h"
#include "data/store.h"
#include "program/resume.h"

#include <utility>

namespace program {

frm_Welcome::frm_Welcome(ui::Application& app) : app::Screen(app, "frm_Welcome") {
  setCaption("Welcome To KORVAT Diagnostic");
  setSize(9600, 6600);
  auto& title = add("lblTitle", ui::Kind::Label, 600, 480, 8400, 600, "KORVAT Diagnostic");
  title.setFontSize(20);
  title.setBold(true);
  add("lblSubtitle", ui::Kind::Label, 600, 1140, 8400, 400,
      "A full-length, computer-adaptive diagnostic test");
  auto& image = add("Image1", ui::Kind::Image, 3300, 1900, 3000, 3000);
  image.setPicture("welcome");
  image.setToolTip("Click to start the test");
  image.onClick = [this] { Image1_Click(); };
  add("lblStart", ui::Kind::Label, 600, 5100, 8400, 400,
      "Click the picture to read the directions and start the test.");
}

void frm_Welcome::Form_Load() {
  // A test cut short is offered first, before the store is copied over its working files.
  if (offerResume(*this))
    return;
  // The copied tables check the bank and give the test status; the folder keeps them for the
  // sections, which take them while the working files still hold what they hold.
  bool taken = false;
  try {
    // The copy finishes or drops a commit an earlier run left unfinished first.
    data::StartUpCopy copy = data::startUpCopy(appDir(), session().rememberStoreCheck);
    session().bankProblem = copy.bankProblem;
    taken = copy.taken;
    if (copy.tables)
      data::keepWorkingTables(appDir(), std::move(*copy.tables));
  } catch (const data::DataError& e) {
    platform().messageBox({std::string("The test files could not be prepared, so no test "
                                       "can start.\r\n\r\n") +
                               e.what(),
                           ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
    app().endProgram();
  }
  platform().setBusy(false);

  if (taken) {
    app().unload(name());
    app().show("frm_summary");
    return;
  }
  app::refuseBrokenBank(app());
}

void frm_Welcome::Image1_Click() {
  app::refuseBrokenBank(app());
  session().progress.begin();
  g().g_student_name = "STUDENT";
  app::writeLogin(appDir(), g().g_student_name, 1);
  app().unload(name());
  app().show("frmDirections");
}

} // namespace program
