// The platform without a display: scripted message box answers, fixed text metrics, a clock
// that moves only through ticks and waits, and a record of every opened address.
#pragma once

#include "ui/application.h"
#include "ui/platform.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ui {

class HeadlessPlatform : public Platform {
public:
  struct QueuedAnswer {
    Answer answer;
    int ticksWhileOpen = 0;
  };

  /// The application whose timers tick while a box is open and during waits.
  void attach(Application* app) { app_ = app; }

  /// Queues the answer for the next message box.
  void queueAnswer(Answer answer, int ticksWhileOpen = 0) {
    answers_.push_back({answer, ticksWhileOpen});
  }
  std::size_t queuedAnswers() const { return answers_.size(); }

  /// Called for every message box shown, with the answer given (for printing events).
  std::function<void(const MessageBox&, Answer)> onMessageBox;
  /// Called for every address opened (not for those no browser opened).
  std::function<void(const std::string&)> onOpen;

  Answer messageBox(const MessageBox& box) override;
  int textHeight(std::string_view text, int width, const Control& control) override;
  data::Date today() override { return date_; }
  double secondsSinceMidnight() override { return clock_; }
  void waitForEvents(double seconds) override;
  bool openAddress(const std::string& address) override;
  /// Whether a browser opens the addresses (true at first); without one every open fails.
  void setBrowser(bool available) { browser_ = available; }

  /// Queues the folder the next folder question is answered with; an empty path answers that
  /// no folder was chosen, as does a question with none queued.
  void queueFolder(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }
  /// Called for every folder question, with the folder given (for printing events).
  std::function<void(const std::string& title, const std::filesystem::path&)> onChooseFolder;
  std::filesystem::path chooseFolder(const std::string& title) override;
  /// Draws chart pictures when set (the driver lends the Qt front end's drawing); without it
  /// no picture can be drawn.
  std::function<bool(const Chart&, const std::filesystem::path&, std::string&)> chartPainter;
  bool saveChartPicture(const Chart& chart, const std::filesystem::path& file,
                        std::string& error) override;

  void setDate(data::Date d) { date_ = d; }
  void setClock(double seconds) { clock_ = seconds; }
  /// Moves the clock one second on (wrapping at midnight) and ticks every running timer.
  void tick();

  const std::vector<MessageBox>& boxes() const { return boxes_; }
  const std::vector<std::string>& opened() const { return opened_; }

private:
  Application* app_ = nullptr;
  std::deque<QueuedAnswer> answers_;
  std::vector<MessageBox> boxes_;
  std::vector<std::string> opened_;
  std::deque<std::filesystem::path> folders_;
  data::Date date_{2026, 1, 1};
  double clock_ = 36000;
  bool browser_ = true;
};

} // namespace ui
