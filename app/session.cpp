#include "app/session.h"

#include "data/os_files.h"
#include "data/store.h"
#include "data/table.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>

namespace app {

void attach(ui::Application& app, Session& session) {
  app.setContext(&session);
  app.setAppDir(&session.appDir);
  // A test stopped by a failure is given up, as the box that says so tells the candidate.
  app.setStopHandler([&session] { dropJournal(session.appDir); });
}

Session& session(ui::Application& app) {
  auto* session = dynamic_cast<Session*>(app.context());
  assert(session && "the application has no session");
  return *session;
}

Config loadConfig(const std::filesystem::path& appDir) {
  Config config;
  // Read whole, as every file of the program is; a folder without the file, or one that cannot
  // be read, keeps the defaults.
  std::string text;
  try {
    text = data::readFile(appDir / "korvat.conf");
  } catch (const data::DataError&) {
    return config;
  }
  auto trim = [](const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
      return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
  };
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string line = trim(text.substr(from, end - from));
    from = end + 1;
    if (line.empty() || line[0] == '#')
      continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    if (key == "results_server" && !value.empty()) {
      config.resultsServer = resultsServerSetting(
          std::move(value), "results_server in " + data::os::utf8Name(appDir / "korvat.conf"));
    } else if (key == "zoom") {
      config.zoom = value;
    }
  }
  return config;
}

namespace {

bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The host of an authority (no user name, no port): a name of letters, digits, '-', '_' and
// '.', or an IPv6 literal in brackets.
bool validHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const std::string_view inside = host.substr(1, host.size() - 2);
    return !inside.empty() &&
           inside.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
  }
  for (char c : host) {
    if (!isAsciiAlnum(c) && c != '-' && c != '_' && c != '.')
      return false;
  }
  return true;
}

bool validPort(std::string_view port) {
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

// The key of a `key = value` line; empty for a comment, a blank line or any other line.
std::string keyOfLine(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  const auto eq = line.find('=');
  if (first == std::string::npos || line[first] == '#' || eq == std::string::npos || eq <= first)
    return {};
  const auto last = line.find_last_not_of(" \t", eq - 1);
  return line.substr(first, last - first + 1);
}
} // namespace

std::string serverAddressProblem(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  const std::string scheme = schemeEnd == std::string_view::npos
                                 ? std::string()
                                 : lowerAscii(address.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https")
    return "it must start with http:// or https://";
  for (const char ch : address) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x20 || byte >= 0x7F)
      return "a web address holds no blanks, control characters or letters beyond plain ASCII";
  }
  const std::string_view rest = address.substr(schemeEnd + 3);
  if (rest.find_first_of("?#") != std::string_view::npos)
    return "it is the server's address alone, without \"?\" or \"#\"";
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.find('@') != std::string_view::npos)
    return "it carries no user name (\"@\")";
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  const std::size_t close = authority.starts_with('[') ? authority.find(']') : 0;
  if (close == std::string_view::npos)
    return "its host name is not valid";
  const std::size_t colon = authority.find(':', close);
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    hasPort = true;
  }
  if (host.empty())
    return "it names no host after " + scheme + "://";
  if (!validHost(host))
    return "its host name may hold only letters, digits, '-', '_' and '.'";
  if (hasPort && !validPort(port))
    return "its port must be a number from 1 to 65535";
  return {};
}

std::string resultsServerSetting(std::string value, std::string_view setting) {
  const std::string problem = serverAddressProblem(value);
  if (!problem.empty()) {
    throw ConfigError("The results server given by " + std::string(setting) + ", \"" + value +
                      "\", cannot be used: " + problem +
                      ". Give the server's address, such as https://results.example.org.");
  }
  const std::size_t schemeEnd = value.find("://");
  value.replace(0, schemeEnd, lowerAscii(std::string_view(value).substr(0, schemeEnd)));
  while (value.back() == '/')
    value.pop_back();
  return value;
}

void saveSetting(const std::filesystem::path& appDir, const std::string& key,
                 const std::string& value) {
  const std::filesystem::path file = appDir / "korvat.conf";
  std::string text;
  try {
    text = data::readFile(file);
  } catch (const data::DataError&) {
    // No file yet (or none that can be read): it is written afresh.
  }
  const std::string setting = value.empty() ? std::string() : key + " = " + value + "\n";
  std::string out;
  bool placed = false;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string line = text.substr(from, end - from);
    from = end + 1;
    if (keyOfLine(line) != key) {
      out += line + "\n";
    } else if (!placed) {
      // The key's first line takes the new value; any later one goes.
      out += setting;
      placed = true;
    }
  }
  if (!placed)
    out += setting;
  data::writeFileAtomic(file, out);
}

void writeLogin(data::AppDir& appDir, const std::string& name, std::int16_t state) {
  data::TableOf<data::Lin> lin;
  data::RecordOf<data::Lin> rec;
  rec.set(data::Lin::loginName, name);
  rec.set(data::Lin::state, state);
  lin.add(std::move(rec));
  data::saveTable(appDir, data::FileId::lin, lin);
}

bool commitAndEnd(ui::Application& app) {
  // Nothing is left to resume once the candidate leaves; a crash in the commit finds no journal.
  dropJournal(session(app).appDir);
  app.platform().setBusy(true);
  try {
    data::Save_Data_Files(session(app).appDir);
  } catch (const data::WorkingFilesNotCleared& e) {
    app.platform().setBusy(false);
    app.platform().messageBox(
        {std::string("Your results were saved, but the working files could not be cleared:"
                     "\r\n\r\n") +
             e.what() + "\r\n\r\nThe next start replaces them with a copy of your results.",
         ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
    app.endProgram();
  } catch (const data::DataError& e) {
    // The working files are still there, so the candidate can free some room and try again;
    // a working file that is gone or damaged never comes back, so leaving must stay possible.
    app.platform().setBusy(false);
    const ui::Answer answer = app.platform().messageBox(ui::cautiousQuestion(
        std::string("Your results could not be saved:\r\n\r\n") + e.what() +
            "\r\n\r\nThe stored results are those of before this test. Leave the program "
            "without saving? Answer No to keep it open, make room and try again.",
        ui::Icon::Exclamation, ui::kDefaultTitle));
    if (answer == ui::Answer::Yes)
      app.endProgram();
    return false;
  }
  app.platform().setBusy(false);
  app.endProgram();
}

void discardAndEnd(ui::Application& app) {
  // The journal goes first: a crash while the working files are cleared leaves a test that is
  // simply not there, never a record of one that no longer fits them.
  dropJournal(session(app).appDir);
  app.platform().setBusy(true);
  data::Clear_Data_Files(session(app).appDir);
  app.platform().setBusy(false);
  app.endProgram();
}

void refuseBrokenBank(ui::Application& app) {
  const std::string& problem = session(app).bankProblem;
  if (problem.empty())
    return;
  app.platform().messageBox(
      {"The question bank cannot be used for a test:\r\n\r\n" + problem +
           "\r\n\r\nRun korvat-bank check on the application folder to list every problem.",
       ui::Buttons::OK, ui::Icon::Exclamation, ui::kDefaultTitle});
  app.endProgram();
}

void Wait_Seconds(ui::Application& app, double seconds) {
  ui::Platform& platform = app.platform();
  const double start = platform.secondsSinceMidnight();
  while (!app.ended()) {
    const double now = platform.secondsSinceMidnight();
    if (now >= start + seconds)
      break;
    // Seconds since midnight are about to wrap; the wait never lasts past midnight.
    if (now > 86395 || now == 0)
      break;
    platform.waitForEvents(start + seconds - now);
  }
}

} // namespace app
