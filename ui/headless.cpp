/*
 * Implements the platform without a display. Message boxes are recorded and answered from a queue,
 * and folders come from a second queue. Time moves only through tick, which advances the clock and
 * the attached application's timers.
 */
#include "ui/headless.h"

namespace ui {

Answer HeadlessPlatform::messageBox(const MessageBox& box) {
  MessageBox shown = box;
  if (shown.title.empty())
    shown.title = kDefaultTitle;
  boxes_.push_back(shown);
  // With no answer queued, an OK box still gets OK; any other box fails with FrontEndError.
  QueuedAnswer queued{Answer::OK, 0};
  if (!answers_.empty()) {
    queued = answers_.front();
    answers_.pop_front();
  } else if (box.buttons != Buttons::OK) {
    throw FrontEndError("a message box needs an answer and none is queued: " + box.text);
  }
  Answer answer = queued.answer;
  // An OK box always yields OK whatever was queued, so a queued Yes is used up but ignored.
  if (box.buttons == Buttons::OK)
    answer = Answer::OK;
  if (box.buttons == Buttons::YesNo && answer == Answer::OK) {
    throw FrontEndError("OK is not an answer to a Yes/No message box: " + box.text);
  }
  if (onMessageBox)
    onMessageBox(shown, answer);
  // Ticks run after the answer is recorded, so timers fire as if the box had stayed open that many
  // seconds.
  for (int i = 0; i < queued.ticksWhileOpen; ++i)
    tick();
  return answer;
}

int HeadlessPlatform::textHeight(std::string_view text, int width, const Control&) {
  return fixedTextHeight(text, width);
}

void HeadlessPlatform::waitForEvents(double) {
  tick();
}

bool HeadlessPlatform::openAddress(const std::string& address) {
  if (!browser_)
    return false;
  opened_.push_back(address);
  if (onOpen)
    onOpen(address);
  return true;
}

std::filesystem::path HeadlessPlatform::chooseFolder(const std::string& title) {
  std::filesystem::path folder;
  if (!folders_.empty()) {
    folder = std::move(folders_.front());
    folders_.pop_front();
  }
  if (onChooseFolder)
    onChooseFolder(title, folder);
  return folder;
}

bool HeadlessPlatform::saveChartPicture(const Chart& chart, const std::filesystem::path& file,
                                        std::string& error) {
  if (chartPainter)
    return chartPainter(chart, file, error);
  return Platform::saveChartPicture(chart, file, error);
}

void HeadlessPlatform::tick() {
  clock_ += 1;
  // Wraps at midnight, so 86399 plus one becomes 0.
  if (clock_ >= 86400)
    clock_ -= 86400;
  if (app_)
    app_->tick();
}

} // namespace ui
