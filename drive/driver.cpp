#include "drive/driver.h"

#include "app/screens.h"
#include "ui/platform.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <limits>
#include <ostream>
#include <set>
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
  j[c.kind() == ui::Kind::TextBox ? "text" : "caption"] = ui::cp1252ToUtf8(c.caption());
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
  j["tooltip"] = ui::cp1252ToUtf8(c.toolTip());
  j["accessiblename"] = ui::cp1252ToUtf8(c.accessibleName());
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
    break;
  case ui::Kind::Label:
    j["underlinedpart"] = {c.underlineStart(), c.underlineLength()};
    break;
  case ui::Kind::Button:
  case ui::Kind::Image:
  case ui::Kind::Shape:
    break;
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
      {"title", ui::cp1252ToUtf8(a.title)}, {"min", a.min}, {"max", a.max}, {"step", a.step}};
}

Json texts(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const auto& t : list)
    out.push_back(ui::cp1252ToUtf8(t));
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
    j["title"] = ui::cp1252ToUtf8(c.title);
    j["description"] = ui::cp1252ToUtf8(c.description);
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
      series.push_back(Json{{"name", ui::cp1252ToUtf8(s.name)},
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

// A control is on view when it and every container around it (a picture box) are visible.
bool onView(const ui::Form& form, const ui::Control& control) {
  const ui::Control* c = &control;
  for (int depth = 0; c && depth < 8; ++depth) {
    if (!c->visible())
      return false;
    if (c->container().empty())
      return true;
    c = form.find(c->container());
  }
  return true;
}

} // namespace

Driver::Driver(std::filesystem::path appDir, std::ostream& out) : out_(out), app_(platform_) {
  session_.appDir = std::move(appDir);
  try {
    session_.config = app::loadConfig(session_.appDir);
  } catch (const app::ConfigError& e) {
    // Refused at once, before any command runs on a server address that cannot be used.
    fail(e.what());
  }
  app_.setContext(&session_);
  platform_.attach(&app_);
  platform_.onMessageBox = [this](const ui::MessageBox& box, ui::Answer answer) {
    emit(Json{{"event", "msgbox"},
              {"text", ui::cp1252ToUtf8(box.text)},
              {"title", ui::cp1252ToUtf8(box.title)},
              {"buttons", buttonsName(box.buttons)},
              {"icon", iconName(box.icon)},
              {"answer", answerName(answer)},
              {"default", answerName(ui::defaultButton(box))}});
  };
  platform_.onOpen = [this](const std::string& address) {
    emit(Json{{"event", "open"}, {"address", ui::cp1252ToUtf8(address)}});
  };
  platform_.onChooseFolder = [this](const std::string& title, const std::filesystem::path& f) {
    emit(Json{{"event", "folder"},
              {"title", ui::cp1252ToUtf8(title)},
              {"folder", f.empty() ? Json(nullptr) : Json(f.string())}});
  };
  platform_.chartPainter = renderChart;
  app::registerScreens(app_);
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
  j["caption"] = ui::cp1252ToUtf8(form->caption());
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
    fields[key] = ui::cp1252ToUtf8(value);
  j["fields"] = std::move(fields);
  const std::vector<ui::Chart> charts = form->charts();
  if (!charts.empty())
    j["charts"] = chartsState(charts);
  return j;
}

bool Driver::run(std::string_view rawLine) {
  std::string_view line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  const auto words = splitWords(line);
  if (words.empty() || words[0][0] == '#')
    return true;
  if (failed_)
    return false;
  const std::string& cmd = words[0];
  static const std::set<std::string, std::less<>> kCommands = {
      "date",   "clock", "start",  "click", "mousemove", "mousedown", "focus", "key",
      "scroll", "close", "answer", "tick",  "dump",      "forms",     "shot",  "folder"};
  if (!kCommands.contains(cmd))
    return fail("unknown command: " + shown(cmd));

  auto argCount = [&](std::size_t min, std::size_t max) {
    return words.size() >= min + 1 && words.size() <= max + 1;
  };
  auto usage = [&](const char* form) { return fail("usage: " + std::string(form)); };

  if (cmd == "date") {
    data::Date d{};
    if (!argCount(1, 1) || !parseDay(words[1], d)) {
      return usage("date YYYY-MM-DD (a day of the calendar, years 1 to 9999)");
    }
    platform_.setDate(d);
    return true;
  }
  if (cmd == "clock") {
    long long s = 0;
    if (!argCount(1, 1) || !parseInt(words[1], s) || s < 0 || s >= 86400) {
      return usage("clock SECONDS (0 to 86399)");
    }
    platform_.setClock(static_cast<double>(s));
    return true;
  }
  if (cmd == "answer") {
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
      if (!parseInt(words[3], ticks) || ticks < 0 || ticks > 10'000'000) {
        return usage("answer Yes|No|OK [after N]");
      }
    } else if (words.size() != 2) {
      return usage("answer Yes|No|OK [after N]");
    }
    platform_.queueAnswer(a, static_cast<int>(ticks));
    return true;
  }
  if (cmd == "folder") {
    // The rest of the line is the folder, blanks and all; "-" answers that none was chosen.
    const std::size_t at = line.find("folder") + 6;
    std::string folder(line.substr(std::min(at, line.size())));
    folder.erase(0, folder.find_first_not_of(" \t"));
    if (folder.empty())
      return usage("folder PATH|-");
    platform_.queueFolder(folder == "-" ? std::filesystem::path() : std::filesystem::path(folder));
    return true;
  }
  if (cmd == "dump") {
    if (!argCount(1, 1))
      return usage("dump FORM");
    if (!app_.knows(words[1]))
      return fail("unknown screen: " + shown(words[1]));
    emit(dump(words[1]));
    return true;
  }
  if (cmd == "forms") {
    Json list = Json::array();
    for (ui::Form* f : app_.screens()) {
      if (f->loaded()) {
        list.push_back(Json{{"form", f->name()}, {"loaded", true}, {"visible", f->visible()}});
      }
    }
    emit(Json{{"forms", list}});
    return true;
  }

  // Everything below acts on the running program.
  if (app_.ended())
    return fail("the program has ended; no command can act on it: " + cmd);

  auto guarded = [&](const std::function<void()>& body) {
    try {
      app_.dispatch(body);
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
  };

  if (cmd == "start") {
    if (!argCount(0, 0))
      return usage("start");
    if (started_)
      return fail("the program has already started");
    started_ = true;
    try {
      folder_.emplace(session_.appDir);
    } catch (const data::FolderInUse& e) {
      // As the program does: one box says so and nothing in the folder is touched. The script
      // was meant for a program that never ran.
      platform_.messageBox({e.what(), ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
      return fail(e.what());
    } catch (const data::DataError& e) {
      // A folder that cannot be used stops the start as any unusable file does.
      const std::string why = e.what();
      return guarded([&] {
        platform_.messageBox({why, ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
        app_.endProgram();
      });
    }
    return guarded([&] { app_.show("frm_Welcome"); });
  }
  if (!started_)
    return fail("the program has not started; the first command must be start");

  if (cmd == "tick") {
    long long n = 1;
    if (words.size() > 2 ||
        (words.size() == 2 && (!parseInt(words[1], n) || n < 0 || n > kMaxTicks))) {
      return usage("tick [N] (N from 0 to 10000000)");
    }
    for (long long i = 0; i < n && !app_.ended(); ++i) {
      bool ok = guarded([&] { platform_.tick(); });
      if (!ok)
        return false;
    }
    return true;
  }

  // Commands on one screen.
  if (words.size() < 2)
    return fail("missing screen name: " + cmd);
  const std::string& formName = words[1];
  if (!app_.knows(formName))
    return fail("unknown screen: " + shown(formName));
  ui::Form* form = app_.existing(formName);
  if (!form || !form->loaded() || !form->visible()) {
    return fail("screen not on view: " + formName);
  }

  if (cmd == "close") {
    if (!argCount(1, 1))
      return usage("close FORM");
    return guarded([form] { form->closeRequested(); });
  }
  if (cmd == "shot") {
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
    std::string error;
    if (!renderShot(*form, words[2], scale, &error))
      return fail("shot failed: " + shown(error));
    emit(Json{{"event", "shot"}, {"form", formName}, {"file", words[2]}});
    return true;
  }

  if (words.size() < 3)
    return fail("missing control name: " + cmd + " " + formName);
  const std::string& controlName = words[2];
  long long index = -1;
  std::size_t nextArg = 3;
  auto takeIndex = [&]() {
    if (words.size() > nextArg && parseInt(words[nextArg], index))
      ++nextArg;
  };

  if (cmd == "scroll") {
    long long value = 0;
    if (words.size() != 4 || !parseInt(words[3], value) || value < 0 || !fitsInt(value)) {
      return usage("scroll FORM CONTROL VALUE (VALUE from 0 to 2147483647)");
    }
    ui::Control* bar = form->find(controlName);
    if (!bar || bar->kind() != ui::Kind::ScrollBar)
      return fail("not a scroll bar: " + shown(controlName));
    if (!onView(*form, *bar) || !bar->enabled()) {
      emit(Json{{"event", "ignored"}, {"control", bar->key()}, {"reason", "hidden or disabled"}});
      return true;
    }
    return guarded([bar, value] { bar->setValue(static_cast<int>(value)); });
  }
  if (cmd == "click" && controlName == "-") {
    return true; // no screen has a handler for a click on the form itself
  }
  takeIndex();
  if (!fitsInt(index))
    return fail("index out of range: " + std::to_string(index) + " (at most 2147483647)");
  ui::Control* control = form->find(controlName, static_cast<int>(index));
  if (!control) {
    return fail("unknown control: " + formName + " " + shown(controlName) +
                (index >= 0 ? "(" + std::to_string(index) + ")" : ""));
  }
  auto ignored = [&](const char* why) {
    emit(Json{{"event", "ignored"}, {"control", control->key()}, {"reason", why}});
    return true;
  };
  const bool shown = onView(*form, *control);
  const bool reachable = shown && control->enabled();

  if (cmd == "click") {
    if (words.size() != nextArg)
      return usage("click FORM CONTROL [INDEX]");
    if (!reachable)
      return ignored(shown ? "disabled" : "hidden");
    return guarded([control] { control->click(); });
  }
  if (cmd == "mousemove" || cmd == "mousedown") {
    if (words.size() != nextArg)
      return usage("mousemove|mousedown FORM CONTROL [INDEX]");
    if (!shown)
      return ignored("hidden");
    const bool move = cmd == "mousemove";
    return guarded([control, move] {
      const auto& handler = move ? control->onMouseMove : control->onMouseDown;
      if (handler)
        handler();
    });
  }
  if (cmd == "focus") {
    if (words.size() != nextArg)
      return usage("focus FORM CONTROL");
    if (!reachable)
      return ignored(shown ? "disabled" : "hidden");
    return guarded([control] { control->setFocus(); });
  }
  if (cmd == "key") {
    if (words.size() != nextArg + 1 || words[nextArg].size() != 1) {
      return usage("key FORM CONTROL CHAR");
    }
    if (!reachable)
      return ignored(shown ? "disabled" : "hidden");
    const char key = words[nextArg][0];
    return guarded([control, key] {
      if (control->onKeyPress)
        control->onKeyPress(key);
    });
  }
  return fail("unknown command: " + cmd);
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
