/*
 * Builds the general directions screen. directionsText assembles the text with "\r\n" line breaks
 * and tab indents, and the constructor lays out a bordered text box, a proceed button and a tiny
 * second text box, wiring their events to the handlers below. Form_Load fills the text box, and
 * Form_Activate moves the focus to the tiny box and hides frm_summary. The click, focus, key and
 * mouse handlers pass the focus between rtf1, rtf2 and Label5 so that the caret never rests in the
 * directions text. Proceeding runs the bank check, unloads this screen and shows frm_quant.
 */
#include "program/frmDirections.h"

namespace program {

std::string directionsText() {
  // The exact spacing, breaks and tabs are checked piece by piece in
  // Directions.TextHasItsPiecesInOrder, so any change to the whitespace here breaks that test.
  const std::string br = "\r\n";
  const std::string tab = "\t";
  std::string t;
  t += br + "GENERAL DIRECTIONS" + br + br;
  // The line ends with two tabs and no break, so the column header appended next starts on the
  // same line, indented.
  t += "The Vantrel Test comprises 2 sections " + br + br + tab + tab;
  t += "No. of Questions            Time Allotted " + br + br;
  t += "VERBAL                     41                                  75 Minutes" + br + br;
  t += "QUANTITATIVE           37                                  75 Minutes" + br + br;
  t += "You must answer every question - skipping a question is not possible. Each question has "
       "several options, one of which is the correct answer. " +
       br + br;
  t += "Procedure for answering : " + br + br;
  t += "1. Indicate the answer you think is correct by clicking on the option. You can change "
       "your answer by clicking on another option." +
       br;
  t += "2. Click on the 'Next' Button on the bottom right of the screen." + br;
  t += "3. If you so wish, you can still change your answer." + br;
  t += "4. Once you have decided on an answer, click 'Confirm'. The next question will be "
       "displayed, and you cannot view the previous question." +
       br + br;
  t += "The other buttons on your test screen :" + br + tab;
  t += "Exit                To quit the test" + br + tab;
  t += "End Section   To quit the section you are working on" + br + tab;
  t += "Pause            To pause the test and resume it later" + br + tab;
  t += "Timer             To Display/Hide the Timer at the top of the screen " + br + tab;
  t += "Help               To Display the Directions for each of the sections" + br + br;
  // No break follows the last sentence, and its trailing space is kept: the test compares the
  // text's end with this exact string.
  t += "Your timing would begin the moment you exit this screen. ";
  return t;
}

frmDirections::frmDirections(ui::Application& app) : app::Screen(app, "frmDirections") {
  setCaption("   General Directions for KORVAT Diagnostic Test");
  setSize(9660, 6500);
  add("Shape1", ui::Kind::Shape, 60, 675, 9495, 5010);
  // The text box sits inside Shape1 with an inset of 60 on every side: 120 - 60 = 60 on the left,
  // and (9495 - 9375) / 2 = 60 on each side of the width.
  auto& rtf1 = add("rtf1", ui::Kind::TextBox, 120, 735, 9375, 4890, "Text1");
  rtf1.setMultiLine(true);
  rtf1.setFontName("Arial");
  // A click on the text sends the focus to rtf2, and getting the focus sends it on to Label5, so
  // rtf1 never keeps it.
  rtf1.onClick = [this] { rtf1_Click(); };
  rtf1.onGotFocus = [this] { rtf1_GotFocus(); };
  auto& label5 = add("Label5", ui::Kind::Button, 3150, 5895, 2415, 375, "Click &Here to Proceed");
  label5.onClick = [this] { Label5_Click(); };
  // A tiny box that takes the focus so that the directions text never keeps the caret.
  auto& rtf2 = add("rtf2", ui::Kind::TextBox, 9450, 6300, 60, 60, "Text1");
  rtf2.setFontName("Verdana");
  rtf2.onKeyPress = [this](char key) { rtf2_KeyPress(key); };
  rtf2.onMouseMove = [this] { rtf2_MouseMove(); };
}

void frmDirections::Form_Load() {
  (*this)("rtf1").setCaption(directionsText());
}

void frmDirections::Form_Activate() {
  (*this)("rtf2").setFocus();
  // frm_summary stays loaded but hidden behind the directions, as the welcome test checks.
  app().hide("frm_summary");
}

void frmDirections::Label5_Click() {
  // The bank check runs before this screen unloads, so it happens before the section opens.
  app::refuseBrokenBank(app());
  app().unload(name());
  app().show("frm_quant");
}

void frmDirections::rtf1_Click() {
  (*this)("rtf2").setFocus();
}
void frmDirections::rtf1_GotFocus() {
  (*this)("Label5").setFocus();
}
// The key itself is ignored; only rtf1's selection start is reset to 1.
void frmDirections::rtf2_KeyPress(char) {
  (*this)("rtf1").setSelStart(1);
}

// Moving the mouse over the tiny box resets its selection and keeps the focus on it.
void frmDirections::rtf2_MouseMove() {
  (*this)("rtf2").setSelStart(1);
  (*this)("rtf2").setFocus();
}

} // namespace program
