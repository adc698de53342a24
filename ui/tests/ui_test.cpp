/*
 * Checks the screen lifecycle and event rules of Application over a HeadlessPlatform, then the
 * fixed text metrics and FixedRandom. The Lifecycle fixture registers two Probe screens, "A" and
 * "B", whose factories are called when a screen is loaded; each Probe appends "name:load",
 * "name:activate" and "name:tick" to one shared log, and tests compare that log with expected
 * sequences. Work that touches screens goes through app.dispatch, as an event handler would. The
 * headless platform supplies queued message box answers and timer ticks on request.
 */
#include "ui/application.h"
#include "ui/headless.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace ui;

// A screen that records its lifecycle and offers a few controls.
class Probe : public Form {
public:
  // log_ refers to the fixture's vector, so that vector must outlive every Probe; the label is
  // 1200 twips wide and auto-sized, and the timer's tick is logged under the screen's name.
  Probe(Application& app, std::string name, std::vector<std::string>& log)
      : Form(app, std::move(name)), log_(log) {
    add("cmd", Kind::Button, 0, 0, 1000, 300, "Go");
    add("lbl", Kind::Label, 0, 0, 1200, 240, "").setAutoSize(true);
    add("Timer1", Kind::Timer, 0, 0, 0, 0).onTimer = [this] {
      log_.push_back(this->name() + ":tick");
    };
  }
  void Form_Load() override {
    log_.push_back(name() + ":load");
    // Lets a test make the screen unload itself from inside Form_Load, before it could be shown.
    if (unloadInLoad)
      app().unload(name());
  }
  void Form_Activate() override { log_.push_back(name() + ":activate"); }
  bool unloadInLoad = false;

private:
  std::vector<std::string>& log_;
};

class Lifecycle : public ::testing::Test {
protected:
  // platform is declared before app, so it exists when app takes it; attach then links it back.
  // The factories capture this and use log, which is built later, but they only run once a screen
  // is loaded.
  Lifecycle() : app(platform) {
    platform.attach(&app);
    for (const char* name : {"A", "B"}) {
      app.registerScreen(
          name, [this, name](Application& a) { return std::make_unique<Probe>(a, name, log); });
    }
  }
  // The static_cast holds only because every factory registered in these tests makes a Probe.
  Probe& probe(const char* name) { return static_cast<Probe&>(app.screen(name)); }
  // Drops dispatch's result, which EndingTheProgram shows is false once the program has ended.
  void run(const std::function<void()>& f) { app.dispatch(f); }

  HeadlessPlatform platform;
  Application app;
  std::vector<std::string> log;
};

// The one event path: what reaches a control and what stops an event, for both front ends.
TEST_F(Lifecycle, DeliverRunsTheEventOnlyWhereTheCandidateCouldReachTheControl) {
  run([&] { app.show("A"); });
  Probe& a = probe("A");
  int clicks = 0, moves = 0;
  a("cmd").onClick = [&] { ++clicks; };
  a("cmd").onMouseMove = [&] { ++moves; };
  auto& box = a.add("Picture1", Kind::PictureBox, 0, 0, 3000, 3000);
  auto& inBox = a.add("cmdIn", Kind::Button, 0, 0, 1000, 300, "In");
  inBox.setContainer("Picture1");
  inBox.onClick = [&] { ++clicks; };
  // Loads B but keeps it hidden, so clicking there gives NoScreen, as a never-registered "C" does.
  run([&] { app.hide("B"); });

  // The cases run in order and share state: each arrange step stays in effect. After "disabled",
  // cmd stays disabled, yet a MouseMove still reaches it and moves becomes 1; after "hidden", it
  // stays hidden. Counts therefore only grow.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* form;
    const char* control;
    Event event;
    Delivery expected;
    int clicks, moves; ///< counts after the event
  };
  const Case cases[] = {
      {"click", [] {}, "A", "cmd", Event::Click, Delivery::Delivered, 1, 0},
      {"unknown control", [] {}, "A", "nothing", Event::Click, Delivery::NoControl, 1, 0},
      {"hidden screen", [] {}, "B", "cmd", Event::Click, Delivery::NoScreen, 1, 0},
      {"screen never made", [] {}, "C", "cmd", Event::Click, Delivery::NoScreen, 1, 0},
      {"disabled", [&] { a("cmd").setEnabled(false); }, "A", "cmd", Event::Click,
       Delivery::Disabled, 1, 0},
      {"pointer on a disabled control", [] {}, "A", "cmd", Event::MouseMove, Delivery::Delivered, 1,
       1},
      {"hidden", [&] { a("cmd").setVisible(false); }, "A", "cmd", Event::MouseMove,
       Delivery::Hidden, 1, 1},
      {"in a picture box on view", [] {}, "A", "cmdIn", Event::Click, Delivery::Delivered, 2, 1},
      {"in a hidden picture box", [&] { box.setVisible(false); }, "A", "cmdIn", Event::Click,
       Delivery::Hidden, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(app.deliver(c.form, c.control, -1, c.event), c.expected);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(moves, c.moves);
  }
}

TEST_F(Lifecycle, AQuestionSaysWhenItsScreenWentWhileTheBoxWasOpen) {
  run([&] { app.show("A"); });
  // The empty title leaves the box to take kDefaultTitle.
  const MessageBox question{"Go on?", Buttons::YesNo, Icon::Question, ""};
  Reply reply = Reply::OK;
  platform.queueAnswer(Answer::Yes);
  run([&] { reply = probe("A").ask(question); });
  EXPECT_EQ(reply, Reply::Yes);
  // A timer unloads the screen while the box is open; the handler that asked goes on.
  probe("A")("Timer1").setInterval(1000);
  probe("A")("Timer1").onTimer = [&] { app.unload("A"); };
  // The second argument lets timer ticks pass while the box is open before the answer comes; the
  // tick count of three in TimersTick bears this out.
  platform.queueAnswer(Answer::Yes, 1);
  run([&] { reply = probe("A").ask(question); });
  // ScreenGone instead of Yes tells the still-running handler that its screen was unloaded
  // meanwhile.
  EXPECT_EQ(reply, Reply::ScreenGone);
  EXPECT_FALSE(app.isLoaded("A"));
}

TEST_F(Lifecycle, HideLoadsOnceAndLeavesTheScreenHiddenWithoutActivation) {
  // Hiding twice loads once and never activates, so the log holds a single entry.
  run([&] { app.hide("A"); });
  run([&] { app.hide("A"); });
  EXPECT_EQ(log, (std::vector<std::string>{"A:load"}));
  EXPECT_TRUE(app.isLoaded("A"));
  EXPECT_FALSE(probe("A").visible());
}

TEST_F(Lifecycle, ActivateOnlyWhenAScreenBecomesTheActiveOne) {
  run([&] { app.show("A"); });
  run([&] { app.show("A"); });
  // Closing a message box does not log a second activate for A.
  run([&] { platform.messageBox({"hello", Buttons::OK, Icon::None, ""}); });
  EXPECT_EQ(log, (std::vector<std::string>{"A:load", "A:activate"}));
  run([&] { app.show("B"); });
  run([&] { app.hide("B"); }); // A, still on view, becomes active again
  EXPECT_EQ(log, (std::vector<std::string>{"A:load", "A:activate", "B:load", "B:activate",
                                           "A:activate"}));
}

TEST_F(Lifecycle, UnloadedScreenComesBackOnlyThroughAnExplicitReference) {
  // first keeps pointing at the unloaded Probe; the handler may still use it until dispatch
  // returns.
  Probe* first = nullptr;
  run([&] {
    app.show("A");
    first = &probe("A");
    app.unload("A");
    // The handler goes on; its screen is no longer the registered one.
    first->setCaption("still alive");
    EXPECT_FALSE(first->loaded());
    EXPECT_EQ(app.existing("A"), nullptr);
  });
  EXPECT_FALSE(app.isLoaded("A"));
  // Showing again builds a new Probe through the factory, hence a second load and activate in the
  // log.
  run([&] { app.show("A"); });
  EXPECT_EQ(log, (std::vector<std::string>{"A:load", "A:activate", "A:load", "A:activate"}));
}

TEST_F(Lifecycle, ScreenUnloadingItselfDuringLoadIsNotShown) {
  // Registered inside this test only, so just this screen unloads during its own load.
  app.registerScreen("C", [this](Application& a) {
    auto p = std::make_unique<Probe>(a, "C", log);
    p->unloadInLoad = true;
    return p;
  });
  run([&] { app.show("C"); });
  EXPECT_FALSE(app.isLoaded("C"));
  EXPECT_EQ(app.activeScreen(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"C:load"}));
}

TEST_F(Lifecycle, EndingTheProgramClosesEverythingAndRunsNoFurtherCode) {
  bool after = false;
  run([&] { app.show("A"); });
  // endProgram stops the handler at once, so after is never set; that dispatch and every later one
  // return false and run nothing.
  EXPECT_FALSE(app.dispatch([&] {
    app.endProgram();
    after = true;
  }));
  EXPECT_FALSE(after);
  EXPECT_TRUE(app.ended());
  EXPECT_TRUE(app.screens().empty());
  EXPECT_FALSE(app.dispatch([&] { after = true; }));
  EXPECT_FALSE(after);
}

TEST_F(Lifecycle, FailureInAHandlerIsShownAndEndsTheProgramInOrder) {
  run([&] { app.show("A"); });
  // The thrown text must appear in the single box shown, and the program then ends.
  run([] { throw std::runtime_error("disk full while saving qpsd.enc"); });
  ASSERT_EQ(platform.boxes().size(), 1u);
  EXPECT_NE(platform.boxes()[0].text.find("disk full while saving qpsd.enc"), std::string::npos);
  EXPECT_TRUE(app.ended());
}

TEST_F(Lifecycle, TimersTickOnLoadedScreensWithANonZeroIntervalAlsoDuringABox) {
  run([&] {
    app.show("A");
    app.hide("B");
  });
  probe("A")("Timer1").setInterval(1000);
  probe("B")("Timer1").setInterval(0);
  // Counting A's ticks: one from tick() plus two during the box makes three. B is loaded but has a
  // zero interval, so it gets none.
  run([&] { platform.tick(); });
  platform.queueAnswer(Answer::OK, 2);
  run([&] { platform.messageBox({"paused", Buttons::OK, Icon::None, ""}); });
  EXPECT_EQ(std::count(log.begin(), log.end(), "A:tick"), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "B:tick"), 0);
}

TEST_F(Lifecycle, YesNoBoxWithoutQueuedAnswerStopsTheScript) {
  // An OK box needs no queued answer, but a Yes/No box cannot be answered here, so the headless
  // platform throws FrontEndError.
  EXPECT_THROW(run([&] {
                 platform.messageBox({"sure?", Buttons::YesNo, Icon::Question, ""});
               }),
               FrontEndError);
}

// Options 0 and 1 share container "Picture1"; option 2 is alone in "Frame2". Clicking 0 twice
// raises one click. setValue(1) on 1 clears 0 and clicks 1. setValue(0) raises nothing, so every
// count ends at one.
TEST_F(Lifecycle, OptionButtonsAreExclusivePerContainerAndClickOnlyWhenNewlySelected) {
  run([&] { app.show("A"); });
  Form& f = probe("A");
  int clicks[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    auto& o = f.add("Option", Kind::OptionButton, 0, 0, 255, 255, "", i);
    o.setContainer(i < 2 ? "Picture1" : "Frame2");
    o.onClick = [&clicks, i] { ++clicks[i]; };
  }
  f("Option", 0).click();
  f("Option", 0).click();
  f("Option", 2).click();
  f("Option", 1).setValue(1);
  EXPECT_EQ(f("Option", 0).value(), 0);
  EXPECT_EQ(f("Option", 1).value(), 1);
  EXPECT_EQ(f("Option", 2).value(), 1); // another container
  f("Option", 1).setValue(0);
  EXPECT_EQ(clicks[0], 1);
  EXPECT_EQ(clicks[1], 1);
  EXPECT_EQ(clicks[2], 1);
}

// With maximum 3, setting 2 changes once, setting 2 again does not, and 9 becomes 3, a second
// change.
TEST_F(Lifecycle, ScrollBarRaisesChangeOnlyWhenItsValueChanges) {
  run([&] { app.show("A"); });
  auto& bar = probe("A").add("VScroll1", Kind::ScrollBar, 0, 0, 255, 5000);
  int changes = 0;
  bar.onChange = [&] { ++changes; };
  bar.setMax(3);
  bar.setValue(2);
  bar.setValue(2);
  bar.setValue(9); // clamped to the maximum
  EXPECT_EQ(bar.value(), 3);
  EXPECT_EQ(changes, 2);
}

// Controls are found by name and array index, also among thousands made at run time and after
// some of them were removed.
TEST_F(Lifecycle, ControlsAreFoundByNameAndIndexAmongManyAndAfterRemoval) {
  Probe& a = probe("A");
  for (int i = 0; i < 5000; ++i)
    a.add("Label3", Kind::Label, 0, i, 100, 100, "link " + std::to_string(i), i);
  EXPECT_EQ(a.find("Label3", 4321)->caption(), "link 4321");
  // An array element is not found without its index, and a name prefix matches nothing.
  EXPECT_EQ(a.find("Label3"), nullptr);
  EXPECT_EQ(a.find("Label", 1), nullptr);
  EXPECT_EQ(&a("cmd"), a.controls().front().get());
  // Removing one element leaves its neighbours findable, and the index can be used again.
  a.remove("Label3", 4321);
  EXPECT_EQ(a.find("Label3", 4321), nullptr);
  EXPECT_EQ(a.find("Label3", 4322)->caption(), "link 4322");
  a.add("Label3", Kind::Label, 0, 0, 100, 100, "again", 4321);
  EXPECT_EQ(a.find("Label3", 4321)->caption(), "again");
  EXPECT_EQ(a.controls().back()->caption(), "again") << "controls keep their creation order";
}

TEST_F(Lifecycle, AutoSizeLabelFollowsCaptionAndWidth) {
  run([&] { app.show("A"); });
  // At 120 twips a character, 1200 twips hold ten. "aaaa bbbb cccc" has 14 characters, so it wraps
  // at a blank to two lines (480); at 2400 twips all of it fits on one line.
  auto& lbl = probe("A")("lbl"); // 1200 twips: ten characters a line
  lbl.setCaption("");
  EXPECT_EQ(lbl.height(), 240);
  lbl.setCaption("aaaa bbbb cccc");
  EXPECT_EQ(lbl.height(), 480);
  lbl.setWidth(2400);
  EXPECT_EQ(lbl.height(), 240);
}

TEST_F(Lifecycle, UnderlinedPartStaysInsideTheCaptionAndGoesWithIt) {
  run([&] { app.show("A"); });
  auto& lbl = probe("A")("lbl");
  lbl.setCaption("one two three");
  lbl.setUnderlinedPart(4, 3);
  EXPECT_EQ(lbl.underlineStart(), 4);
  EXPECT_EQ(lbl.underlineLength(), 3);
  lbl.setCaption("one two three");
  EXPECT_EQ(lbl.underlineLength(), 3) << "the same caption keeps it";
  // The caption has 13 characters, so from position 8 only 5 remain; a negative start is moved to
  // 0.
  lbl.setUnderlinedPart(8, 99);
  EXPECT_EQ(lbl.underlineLength(), 5) << "cut at the end of the caption";
  lbl.setUnderlinedPart(-3, 2);
  EXPECT_EQ(lbl.underlineStart(), 0);
  lbl.setCaption("another");
  EXPECT_EQ(lbl.underlineLength(), 0) << "a new caption drops it";
}

struct MetricsCase {
  const char* name;
  const char* text;
  int width;
  int height;
};

class FixedMetrics : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(FixedMetrics, WrapsAtBlanksToTheWidth) {
  EXPECT_EQ(fixedTextHeight(GetParam().text, GetParam().width), GetParam().height);
}

// "01234 6789x" is 11 characters and breaks at the blank into two lines. 22 characters with no
// blank break into 10, 10 and 2, making 720. At 50 twips not even one character fits, so each of
// the three takes its own line.
INSTANTIATE_TEST_SUITE_P(
    Ui, FixedMetrics,
    ::testing::Values(MetricsCase{"empty", "", 1200, 240},
                      MetricsCase{"exactly_one_line", "0123456789", 1200, 240},
                      MetricsCase{"wraps_at_blank", "01234 6789x", 1200, 480},
                      MetricsCase{"long_word_is_broken", "0123456789012345678901", 1200, 720},
                      MetricsCase{"crlf_starts_a_line", "ab\r\ncd", 1200, 480},
                      MetricsCase{"blank_line_counts", "ab\r\n\r\ncd", 1200, 720},
                      MetricsCase{"narrow_control", "abc", 50, 720}),
    [](const auto& info) { return std::string(info.param.name); });

// last() before any draw equals the first next(). Two generators drawn the same number of times
// agree, which shows every start follows the same sequence.
TEST(Random, SameSequenceAtEveryStartAndLastRepeatsTheValue) {
  FixedRandom a, b;
  const double peek = a.last();
  EXPECT_EQ(a.next(), peek);
  for (int i = 0; i < 100; ++i) {
    double v = a.next();
    b.next();
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
    EXPECT_EQ(a.last(), v);
  }
  b.next();
  EXPECT_EQ(a.last(), b.last());
}

} // namespace
