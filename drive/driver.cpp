#include "drive/driver.h"

#include "data/code_page.h"
#include "program/screens.h"
#include "ui/platform.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <vector>

namespace drive {

using Json = nlohmann::ordered_json;

namespace {

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w)
    words.push_back(w);
  return words;
}

// A day the program can write into its files: a date it could not save would stop the program
// at the first section result.
bool parseDay(const std::string& text, data::Date& d) {
  int used = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%n", &d.year, &d.month, &d.day, &used) != 3 ||
      used != static_cast<int>(text.size())) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
    return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

bool parseInt(const std::string& text, long long& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

bool fitsInt(long long value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

/// Ticks one command may ask for, as for the ticks of `answer ... after N`: a script that asks
/// for more would keep the driver busy for hours.
constexpr long long kMaxTicks = 10'000'000;

/// A word of the script as an error event echoes it: a line may be a megabyte long.
std::string shown(std::string_view word) {
  constexpr std::size_t kMaxEcho = 200;
  if (word.size() <= kMaxEcho)
    return std::string(word);
  return std::string(word.substr(0, kMaxEcho)) + "...";
}

/// Reads one line without its line feed into `line`. Returns false at the end of the input,
/// and sets `tooLong` (leaving the first `max` bytes in `line`) when the line goes on past
/// `max` bytes, reading no further than that.
bool readLine(std::istream& in, std::string& line, std::size_t max, bool& tooLong) {
  line.clear();
  tooLong = false;
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      return !line.empty();
    }
    if (c == '\n')
      return true;
    if (line.size() == max) {
      tooLong = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
}

const char* buttonsName(ui::Buttons b) {
  switch (b) {
  case ui::Buttons::OK:
    return "OK";
  case ui::Buttons::YesNo:
    return "YesNo";
  }
  return "OK";
}

const char* iconName(ui::Icon i) {
  switch (i) {
  case ui::Icon::None:
    return "none";
  case ui::Icon::Question:
    return "question";
  case ui::Icon::Exclamation:
    return "exclamation";
  case ui::Icon::Information:
    return "information";
  }
  return "none";
}

const char* answerName(ui::Answer a) {
  switch (a) {
  case ui::Answer::OK:
    return "OK";
  case ui::Answer::Yes:
    return "Yes";
  case ui::Answer::No:
    return "No";
  }
  return "OK";
}

Json controlState(const ui::Control& c) {
  Json j;
  j["kind"] = ui::kindName(c.kind());
  j[c.kind() == ui::Kind::TextBox ? "text" : "caption"] = data::cp1252ToUtf8(c.caption());
  j["left"] = c.left();
  j["top"] = c.top();
  j["width"] = c.width();
  j["height"] = c.height();
  j["visible"] = c.visible();
  j["enabled"] = c.enabled();
  j["backcolor"] = c.backColour();
  j["forecolor"] = c.foreColour();
  j["underline"] = c.underline();
  j["strikethrough"] = c.strikethrough();
  j["tooltip"] = data::cp1252ToUtf8(c.toolTip());
  j["accessiblename"] = data::cp1252ToUtf8(c.accessibleName());
  switch (c.kind()) {
  case ui::Kind::OptionButton:
    j["value"] = c.value() != 0;
    break;
  case ui::Kind::ScrollBar:
    j["value"] = c.value();
    j["max"] = c.max();
    break;
  case ui::Kind::PictureBox:
    j["border"] = c.border();
    break;
  case ui::Kind::Timer:
    j["interval"] = c.interval();
    break;
  case ui::Kind::TextBox:
    j["selstart"] = c.selStart();
    // Only where a part is underlined (a sentence in the review), so other dumps stay as they were.
    if (c.underlineLength() > 0)
      j["underlinedpart"] = {c.underlineStart(), c.underlineLength()};
    break;
  case ui::Kind::Label:
    j["underlinedpart"] = {c.underlineStart(), c.underlineLength()};
    break;
  case ui::Kind::Button:
    // Only on the button to press next, so other dumps stay as they were.
    if (c.ready())
      j["ready"] = true;
    break;
  case ui::Kind::Image:
  case ui::Kind::Shape:
    break;
  }
  // What the screen declares the control to mean; absent on controls that declare nothing.
  if (c.role() != ui::Role::None)
    j["role"] = ui::roleName(c.role());
  if (c.answerLetter() != 0) {
    j["letter"] = std::string(1, c.answerLetter());
    j["answerof"] = c.answerOption();
  }
  return j;
}

const char* seriesKind(ui::ChartSeries::Kind kind) {
  switch (kind) {
  case ui::ChartSeries::Kind::Bars:
    return "bars";
  case ui::ChartSeries::Kind::Line:
    return "line";
  case ui::ChartSeries::Kind::Points:
    return "points";
  }
  return "line";
}

const char* markerName(ui::ChartSeries::Marker marker) {
  switch (marker) {
  case ui::ChartSeries::Marker::None:
    return "none";
  case ui::ChartSeries::Marker::Circle:
    return "circle";
  case ui::ChartSeries::Marker::Square:
    return "square";
  case ui::ChartSeries::Marker::Diamond:
    return "diamond";
  case ui::ChartSeries::Marker::Triangle:
    return "triangle";
  case ui::ChartSeries::Marker::Star:
    return "star";
  }
  return "none";
}

Json axisState(const ui::ChartAxis& a) {
  return Json{
      {"title", data::cp1252ToUtf8(a.title)}, {"min", a.min}, {"max", a.max}, {"step", a.step}};
}

Json texts(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const auto& t : list)
    out.push_back(data::cp1252ToUtf8(t));
  return out;
}

// Charts as the screen holds them: where they are drawn, axes, series and the table.
Json chartsState(const std::vector<ui::Chart>& charts) {
  Json out = Json::array();
  for (const ui::Chart& c : charts) {
    Json j;
    j["id"] = c.id;
    j["control"] = c.control.empty() ? Json(nullptr) : Json(c.control);
    j["tablecontrol"] = c.tableControl.empty() ? Json(nullptr) : Json(c.tableControl);
    j["title"] = data::cp1252ToUtf8(c.title);
    j["description"] = data::cp1252ToUtf8(c.description);
    if (!c.categories.empty())
      j["categories"] = texts(c.categories);
    else
      j["x"] = axisState(c.x);
    j["y"] = axisState(c.y);
    if (!c.yRight.title.empty())
      j["yright"] = axisState(c.yRight);
    Json series = Json::array();
    for (const ui::ChartSeries& s : c.series) {
      Json points = Json::array();
      for (const ui::ChartPoint& p : s.points)
        points.push_back(Json::array({p.x, p.y}));
      series.push_back(Json{{"name", data::cp1252ToUtf8(s.name)},
                            {"kind", seriesKind(s.kind)},
                            {"colour", s.colour},
                            {"marker", markerName(s.marker)},
                            {"dashed", s.dashed},
                            {"axis", s.rightAxis ? "right" : "left"},
                            {"points", std::move(points)}});
    }
    j["series"] = std::move(series);
    Json rows = Json::array();
    for (const auto& row : c.table.rows)
      rows.push_back(texts(row));
    j["table"] = Json{{"columns", texts(c.table.columns)}, {"rows", std::move(rows)}};
    out.push_back(std::move(j));
  }
  return out;
}

} // namespace

Driver::Driver(std::filesystem::path appDir, std::ostream& out, Options options)
    : out_(out), shooter_(options.shooter),
      session_(std::move(appDir), options.writer ? *options.writer : data::systemWriter()),
      app_(platform_) {
  try {
    session_.config = app::loadConfig(session_.appDir.path());
  } catch (const app::ConfigError& e) {
    // Refused at once, before any command runs on a server address that cannot be used.
    fail(e.what());
  }
  app::attach(app_, session_);
  platform_.attach(&app_);
  platform_.onMessageBox = [this](const ui::MessageBox& box, ui::Answer answer) {
    emit(Json{{"event", "msgbox"},
              {"text", data::cp1252ToUtf8(box.text)},
              {"title", data::cp1252ToUtf8(box.title)},
              {"buttons", buttonsName(box.buttons)},
              {"icon", iconName(box.icon)},
              {"answer", answerName(answer)},
              {"default", answerName(ui::defaultButton(box))}});
  };
  platform_.onOpen = [this](const std::string& address) {
    emit(Json{{"event", "open"}, {"address", data::cp1252ToUtf8(address)}});
  };
  platform_.onChooseFolder = [this](const std::string& title, const std::filesystem::path& f) {
    emit(Json{{"event", "folder"},
              {"title", data::cp1252ToUtf8(title)},
              {"folder", f.empty() ? Json(nullptr) : Json(f.string())}});
  };
  platform_.chartPainter = [this](const ui::Chart& chart, const std::filesystem::path& png,
                                  std::string& error) {
    if (!shooter_) {
      error = "this build has no Qt front end to draw charts with";
      return false;
    }
    return shooter_->drawChart(chart, png, error);
  };
  program::registerScreens(app_);
}

Driver::~Driver() = default;

void Driver::emit(const Json& line) {
  // Script words echoed in error events are whatever bytes the script held; a stray byte
  // that is not UTF-8 is printed as U+FFFD rather than stopping the driver.
  out_ << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  out_.flush();
}

bool Driver::fail(const std::string& message) {
  failed_ = true;
  emit(Json{{"event", "error"}, {"message", message}});
  return false;
}

Json Driver::dump(std::string_view name) const {
  const ui::Form* form = app_.existing(name);
  if (!form || !form->loaded()) {
    return Json{{"form", std::string(name)}, {"loaded", false}};
  }
  Json j;
  j["form"] = form->name();
  j["loaded"] = true;
  j["visible"] = form->visible();
  j["caption"] = data::cp1252ToUtf8(form->caption());
  j["focus"] = form->focus() ? Json(form->focus()->key()) : Json(nullptr);
  Json controls = Json::object();
  for (const auto& c : form->controls())
    controls[c->key()] = controlState(*c);
  j["controls"] = std::move(controls);
  Json drawing = Json::array();
  for (const auto& s : form->drawing()) {
    if (s.type == ui::Shape::Type::Line) {
      drawing.push_back(Json::array({"line", s.x1, s.y1, s.x2, s.y2}));
    } else {
      drawing.push_back(Json::array({"circle", s.x1, s.y1, s.x2}));
    }
  }
  j["drawing"] = std::move(drawing);
  Json fields = Json::object();
  for (const auto& [key, value] : form->fields())
    fields[key] = data::cp1252ToUtf8(value);
  j["fields"] = std::move(fields);
  const std::vector<ui::Chart> charts = form->charts();
  if (!charts.empty())
    j["charts"] = chartsState(charts);
  return j;
}

/// What a command needs before it can run, in the order the driver checks it: each level
/// needs every one before it.
enum class Needs {
  Nothing, ///< sets up the run or looks at it
  Program, ///< a program that has not ended
  Started, ///< a program that has started
  Screen,  ///< FORM: a known screen that is loaded and visible
  Control, ///< CONTROL named after the screen
  Element, ///< the control found, with its array index when one follows
};

struct Driver::Command {
  std::string_view name;
  Needs needs;
  bool (Driver::*run)(const Words&);
  /// CONTROL may be "-", the form itself (no screen handles that: nothing happens).
  bool formItself = false;
};

/// The words of a script line and what the checks before its command found.
struct Driver::Words {
  const std::vector<std::string>& all;
  /// The whole line, for a command whose last argument may hold blanks.
  std::string_view line;
  ui::Form* form = nullptr;
  ui::Control* control = nullptr;
  int index = -1;
  /// The first word after the control and its index.
  std::size_t next = 3;

  const std::string& command() const { return all[0]; }
  /// The command takes from `min` to `max` words after its name.
  bool count(std::size_t min, std::size_t max) const {
    return all.size() >= min + 1 && all.size() <= max + 1;
  }
};

const Driver::Command Driver::kCommands[] = {
    {"date", Needs::Nothing, &Driver::date},
    {"clock", Needs::Nothing, &Driver::clock},
    {"answer", Needs::Nothing, &Driver::answer},
    {"dump", Needs::Nothing, &Driver::dumpCommand},
    {"forms", Needs::Nothing, &Driver::forms},
    {"folder", Needs::Nothing, &Driver::folder},
    {"start", Needs::Program, &Driver::start},
    {"tick", Needs::Started, &Driver::tick},
    {"close", Needs::Screen, &Driver::close},
    {"shot", Needs::Screen, &Driver::shot},
    {"scroll", Needs::Control, &Driver::scroll},
    {"click", Needs::Element, &Driver::click, true},
    {"mousemove", Needs::Element, &Driver::pointer},
    {"mousedown", Needs::Element, &Driver::pointer},
    {"focus", Needs::Element, &Driver::focus},
    {"key", Needs::Element, &Driver::key},
};

bool Driver::run(std::string_view rawLine) {
  std::string_view line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  const auto all = splitWords(line);
  if (all.empty() || all[0][0] == '#')
    return true;
  if (failed_)
    return false;
  const Command* command = nullptr;
  for (const Command& c : kCommands) {
    if (c.name == all[0]) {
      command = &c;
      break;
    }
  }
  if (!command)
    return fail("unknown command: " + shown(all[0]));
  Words w{all, line};
  const std::string& cmd = all[0];

  if (command->needs > Needs::Nothing && app_.ended())
    return fail("the program has ended; no command can act on it: " + cmd);
  if (command->needs > Needs::Program && !started_)
    return fail("the program has not started; the first command must be start");

  if (command->needs >= Needs::Screen) {
    if (all.size() < 2)
      return fail("missing screen name: " + cmd);
    const std::string& formName = all[1];
    if (!app_.knows(formName))
      return fail("unknown screen: " + shown(formName));
    w.form = app_.existing(formName);
    if (!w.form || !w.form->loaded() || !w.form->visible())
      return fail("screen not on view: " + formName);
  }
  if (command->needs >= Needs::Control && all.size() < 3)
    return fail("missing control name: " + cmd + " " + all[1]);

  if (command->needs >= Needs::Element) {
    const std::string& controlName = all[2];
    if (command->formItself && controlName == "-")
      return true; // no screen has a handler for a click on the form itself
    long long index = -1;
    if (all.size() > w.next && parseInt(all[w.next], index))
      ++w.next;
    if (!fitsInt(index))
      return fail("index out of range: " + std::to_string(index) + " (at most 2147483647)");
    w.index = static_cast<int>(index);
    w.control = w.form->find(controlName, w.index);
    if (!w.control) {
      return fail("unknown control: " + all[1] + " " + shown(controlName) +
                  (index >= 0 ? "(" + std::to_string(index) + ")" : ""));
    }
  }
  return (this->*command->run)(w);
}

bool Driver::usage(std::string_view form) {
  return fail("usage: " + std::string(form));
}

bool Driver::guarded(const std::function<void()>& body) {
  try {
    body();
  } catch (const ui::FrontEndError& e) {
    return fail(e.what());
  }
  if (app_.ended() && !endPrinted_) {
    endPrinted_ = true;
    // The program's run is over; the folder is free for the next one.
    folder_.reset();
    emit(Json{{"event", "end"}});
  }
  return true;
}

bool Driver::deliver(const Words& w, ui::Event event, int argument, const char* hidden,
                     const char* disabled) {
  ui::Delivery delivery = ui::Delivery::Delivered;
  ui::Control& control = *w.control;
  if (!guarded([&] {
        delivery = app_.deliver(w.form->name(), control.name(), control.index(), event, argument);
      })) {
    return false;
  }
  // Only an event the control did not take leaves it in place for its key to be read here.
  const char* reason = nullptr;
  switch (delivery) {
  case ui::Delivery::Hidden:
    reason = hidden;
    break;
  case ui::Delivery::Disabled:
    reason = disabled;
    break;
  case ui::Delivery::Delivered:
  case ui::Delivery::NoScreen:
  case ui::Delivery::NoControl:
    return true;
  }
  emit(Json{{"event", "ignored"}, {"control", control.key()}, {"reason", reason}});
  return true;
}

bool Driver::date(const Words& w) {
  data::Date d{};
  if (!w.count(1, 1) || !parseDay(w.all[1], d))
    return usage("date YYYY-MM-DD (a day of the calendar, years 1 to 9999)");
  platform_.setDate(d);
  return true;
}

bool Driver::clock(const Words& w) {
  long long s = 0;
  if (!w.count(1, 1) || !parseInt(w.all[1], s) || s < 0 || s >= 86400)
    return usage("clock SECONDS (0 to 86399)");
  platform_.setClock(static_cast<double>(s));
  return true;
}

bool Driver::answer(const Words& w) {
  const auto& words = w.all;
  ui::Answer a;
  if (words.size() < 2)
    return usage("answer Yes|No|OK [after N]");
  if (words[1] == "Yes") {
    a = ui::Answer::Yes;
  } else if (words[1] == "No") {
    a = ui::Answer::No;
  } else if (words[1] == "OK") {
    a = ui::Answer::OK;
  } else {
    return usage("answer Yes|No|OK [after N]");
  }
  long long ticks = 0;
  if (words.size() == 4 && words[2] == "after") {
    if (!parseInt(words[3], ticks) || ticks < 0 || ticks > kMaxTicks)
      return usage("answer Yes|No|OK [after N]");
  } else if (words.size() != 2) {
    return usage("answer Yes|No|OK [after N]");
  }
  platform_.queueAnswer(a, static_cast<int>(ticks));
  return true;
}

bool Driver::folder(const Words& w) {
  // The rest of the line is the folder, blanks and all; "-" answers that none was chosen.
  const std::size_t at = w.line.find("folder") + 6;
  std::string chosen(w.line.substr(std::min(at, w.line.size())));
  chosen.erase(0, chosen.find_first_not_of(" \t"));
  if (chosen.empty())
    return usage("folder PATH|-");
  platform_.queueFolder(chosen == "-" ? std::filesystem::path() : std::filesystem::path(chosen));
  return true;
}

bool Driver::dumpCommand(const Words& w) {
  if (!w.count(1, 1))
    return usage("dump FORM");
  if (!app_.knows(w.all[1]))
    return fail("unknown screen: " + shown(w.all[1]));
  emit(dump(w.all[1]));
  return true;
}

bool Driver::forms(const Words&) {
  Json list = Json::array();
  for (ui::Form* f : app_.screens()) {
    if (f->loaded())
      list.push_back(Json{{"form", f->name()}, {"loaded", true}, {"visible", f->visible()}});
  }
  emit(Json{{"forms", list}});
  return true;
}

bool Driver::start(const Words& w) {
  if (!w.count(0, 0))
    return usage("start");
  if (started_)
    return fail("the program has already started");
  started_ = true;
  try {
    folder_.emplace(session_.appDir.path());
  } catch (const data::FolderInUse& e) {
    // As the program does: one box says so and nothing in the folder is touched. The script
    // was meant for a program that never ran.
    platform_.messageBox({e.what(), ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
    return fail(e.what());
  } catch (const data::DataError& e) {
    // A folder that cannot be used stops the start as any unusable file does.
    const std::string why = e.what();
    return guarded([&] {
      app_.dispatch([&] {
        platform_.messageBox({why, ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
        app_.endProgram();
      });
    });
  }
  return guarded([&] { app_.dispatch([&] { app_.show("frm_Welcome"); }); });
}

bool Driver::tick(const Words& w) {
  long long n = 1;
  if (w.all.size() > 2 ||
      (w.all.size() == 2 && (!parseInt(w.all[1], n) || n < 0 || n > kMaxTicks))) {
    return usage("tick [N] (N from 0 to 10000000)");
  }
  for (long long i = 0; i < n && !app_.ended(); ++i) {
    if (!guarded([&] { app_.dispatch([&] { platform_.tick(); }); }))
      return false;
  }
  return true;
}

bool Driver::close(const Words& w) {
  if (!w.count(1, 1))
    return usage("close FORM");
  return guarded([&] { app_.deliverClose(w.form->name()); });
}

bool Driver::shot(const Words& w) {
  const auto& words = w.all;
  if (words.size() < 3 || words.size() > 4)
    return usage("shot FORM FILE.png [SCALE]");
  double scale = 1.0;
  if (words.size() == 4) {
    try {
      scale = std::stod(words[3]);
    } catch (...) {
      return usage("shot FORM FILE.png [SCALE]");
    }
  }
  std::string error = "this build has no Qt front end (configure with KORVAT_BUILD_QT=ON)";
  if (!shooter_ || !shooter_->shoot(*w.form, words[2], scale, &error))
    return fail("shot failed: " + shown(error));
  emit(Json{{"event", "shot"}, {"form", words[1]}, {"file", words[2]}});
  return true;
}

bool Driver::scroll(const Words& w) {
  long long value = 0;
  if (w.all.size() != 4 || !parseInt(w.all[3], value) || value < 0 || !fitsInt(value))
    return usage("scroll FORM CONTROL VALUE (VALUE from 0 to 2147483647)");
  Words bar = w;
  bar.control = w.form->find(w.all[2]);
  if (!bar.control || bar.control->kind() != ui::Kind::ScrollBar)
    return fail("not a scroll bar: " + shown(w.all[2]));
  return deliver(bar, ui::Event::Scroll, static_cast<int>(value), "hidden or disabled",
                 "hidden or disabled");
}

bool Driver::click(const Words& w) {
  if (w.all.size() != w.next)
    return usage("click FORM CONTROL [INDEX]");
  return deliver(w, ui::Event::Click, 0, "hidden", "disabled");
}

bool Driver::pointer(const Words& w) {
  if (w.all.size() != w.next)
    return usage("mousemove|mousedown FORM CONTROL [INDEX]");
  const bool move = w.command() == "mousemove";
  return deliver(w, move ? ui::Event::MouseMove : ui::Event::MouseDown, 0, "hidden", "hidden");
}

bool Driver::focus(const Words& w) {
  if (w.all.size() != w.next)
    return usage("focus FORM CONTROL");
  return deliver(w, ui::Event::GotFocus, 0, "hidden", "disabled");
}

bool Driver::key(const Words& w) {
  if (w.all.size() != w.next + 1 || w.all[w.next].size() != 1)
    return usage("key FORM CONTROL CHAR");
  const auto key = static_cast<unsigned char>(w.all[w.next][0]);
  return deliver(w, ui::Event::KeyPress, key, "hidden", "disabled");
}

int Driver::runScript(std::istream& in) {
  std::string line;
  bool tooLong = false;
  while (readLine(in, line, kMaxLine, tooLong)) {
    if (tooLong) {
      fail("a script line is longer than " + std::to_string(kMaxLine) + " bytes: " + shown(line));
      return 2;
    }
    if (!run(line))
      return 2;
  }
  return failed_ ? 2 : 0;
}

} // namespace drive
