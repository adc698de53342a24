// Turns the benchmarks' JSON results into bench/report/README.md: each measurement beside its
// floor with the ratio and the target, the time per answer as the banks grow (with the data
// and the gnuplot script for its plot, run in REPORT_DIR), and the start-up against an empty Qt
// window.
//
// make_report RESULTS_DIR REPORT_DIR: reads confirm.json, store.json, whole_test.json,
// series.json, durable.json and startup.json from RESULTS_DIR (any may be missing), writes
// README.md, answer_time.dat, series_time.dat, durable_test.dat and their gnuplot scripts into
// REPORT_DIR.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

/// One benchmark at one argument: the median of its repetitions (or its only run).
struct Result {
  double ms = 0; ///< real time in milliseconds
  std::map<std::string, double> counters;
  bool failed = false;
  std::string error;
};

/// Results by benchmark name and argument (-1 when it has none).
using Results = std::map<std::pair<std::string, long>, Result>;

// Converts a Google Benchmark time to milliseconds from its time_unit string. For example,
// 2,500,000 with "ns" gives 2.5. Any other unit, including "ms", is returned unchanged.
double toMs(double value, const std::string& unit) {
  if (unit == "ns")
    return value / 1e6;
  if (unit == "us")
    return value / 1e3;
  if (unit == "s")
    return value * 1e3;
  return value;
}

/// Google Benchmark writes a counter's coefficient of variation over repetitions that all gave 0
/// as NaN (or inf), which JSON has no word for: such values are read as null.
std::string withoutNonNumbers(std::string text) {
  // Matches a colon, optional blanks and a minus sign, then a NaN or infinity word standing as a
  // whole word. The whole match is replaced, so `"cv": NaN` becomes `"cv": null`. A null is not a
  // number, so readResults then leaves that field out of the counters.
  static const std::regex nonNumber(R"(:\s*-?(nan|NaN|inf|Infinity)\b)");
  return std::regex_replace(text, nonNumber, ": null");
}

// Returns an empty map when the file cannot be opened, which is how a missing results file shows
// up as "Not measured". The file's "context" object is handed back through `context`, or an empty
// object when there is none. Parse errors from nlohmann::json are not caught here.
Results readResults(const fs::path& file, Json& context) {
  Results out;
  std::ifstream in(file);
  if (!in)
    return out;
  // Reads the whole file into a string, so the non-number words can be replaced before the JSON
  // parser sees them.
  std::ostringstream text;
  text << in.rdbuf();
  const Json j = Json::parse(withoutNonNumbers(text.str()));
  context = j.value("context", Json::object());
  // Remembers which (name, argument) keys already took a median aggregate, so a plain repetition
  // arriving after the median cannot replace it.
  std::map<std::pair<std::string, long>, bool> haveMedian;
  for (const Json& b : j.at("benchmarks")) {
    // The run name is preferred because aggregate entries add a suffix to "name" but keep the
    // plain name in "run_name".
    const std::string runName = b.value("run_name", b.value("name", std::string()));
    // The benchmark name is everything before the first slash. "ConfirmQuant/200" gives
    // "ConfirmQuant", and "StartupKorvat" stays whole.
    const std::string name = runName.substr(0, runName.find('/'));
    long arg = -1;
    if (const auto slash = runName.find('/'); slash != std::string::npos) {
      const std::string rest = runName.substr(slash + 1);
      // Only a part after the slash that starts with a digit becomes the argument.
      // "ConfirmQuant/200" gives 200, while "X/real_time" keeps -1. std::stol stops at the first
      // non-digit, so "200/iterations:1" also gives 200.
      if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0])))
        arg = std::stol(rest);
    }
    const auto key = std::make_pair(name, arg);
    const bool isMedian =
        b.value("run_type", "") == "aggregate" && b.value("aggregate_name", "") == "median";
    // Mean, stddev, cv and every other aggregate except the median are dropped.
    if (b.value("run_type", "") == "aggregate" && !isMedian)
      continue;
    // Once a median is stored for a key, later single repetitions of that key are ignored.
    if (!isMedian && haveMedian[key])
      continue;
    Result r;
    // A run that reports an error keeps only its message. Its time and counters stay at 0 and
    // empty.
    if (b.contains("error_occurred") && b["error_occurred"].get<bool>()) {
      r.failed = true;
      r.error = b.value("error_message", "");
    } else {
      r.ms = toMs(b.value("real_time", 0.0), b.value("time_unit", "ns"));
      // Every numeric field not in the fixed list of Google Benchmark's own fields is kept as a
      // user counter under its JSON key, such as "answer_ms" or "peak_MB". Booleans and strings
      // are skipped because is_number is false for them.
      for (const auto& [k, v] : b.items()) {
        static const char* const kKnown[] = {"name",
                                             "family_index",
                                             "per_family_instance_index",
                                             "run_name",
                                             "run_type",
                                             "repetitions",
                                             "repetition_index",
                                             "threads",
                                             "iterations",
                                             "real_time",
                                             "cpu_time",
                                             "time_unit",
                                             "aggregate_name",
                                             "aggregate_unit",
                                             "error_occurred",
                                             "error_message"};
        bool known = false;
        for (const char* n : kKnown)
          known = known || k == n;
        if (!known && v.is_number())
          r.counters[k] = v.get<double>();
      }
    }
    // A median always overwrites. Without a median, the first plain repetition is kept, and a
    // later one replaces it only when that one failed, so a failure is never hidden by an earlier
    // success.
    if (isMedian) {
      haveMedian[key] = true;
      out[key] = r;
    } else if (!out.contains(key) || r.failed) {
      out[key] = r;
    }
  }
  return out;
}

// Formats with a fixed count of decimals, for example 3.14159 with 2 gives "3.14". Every number in
// the report goes through this.
std::string fixed(double v, int digits) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(digits) << v;
  return s.str();
}

// Size 0 is the sample store rather than a generated bank. Other sizes get thousands separators.
std::string sizeName(long n) {
  if (n == 0)
    return "sample store";
  // Digits in groups of three, built from the right.
  std::string s;
  const std::string digits = std::to_string(n);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits left to its right. For
    // "100000" (six digits), at index 3 three digits remain, giving "100,000". For "1234", at
    // index 1 three remain, giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0)
      s += ',';
    s += digits[i];
  }
  return s;
}

// Because the map orders keys by name and then by argument, the sizes of one name come out in
// ascending order, with 0 (the sample store) first. Growth depends on this order.
std::vector<long> sizesOf(const Results& r, const std::string& name) {
  std::vector<long> sizes;
  for (const auto& [key, value] : r) {
    if (key.first == name)
      sizes.push_back(key.second);
  }
  return sizes;
}

// A missing counter reads as 0, so an absent column prints as "0.00" rather than failing.
double counter(const Result& r, const char* name) {
  return r.counters.count(name) ? r.counters.at(name) : 0.0;
}

/// Adds a table row per size of `name` beside `floorName`; returns whether all met `target`.
bool ratioRows(std::ostream& md, const Results& r, const std::string& label,
               const std::string& name, const std::string& floorName, double target,
               bool withWrites) {
  bool allMet = true;
  for (long size : sizesOf(r, name)) {
    const auto real = r.find({name, size});
    const auto floor = r.find({floorName, size});
    md << "| " << label << " | " << sizeName(size) << " | ";
    // A failed measurement, a missing floor or a failed floor writes the error and empty cells,
    // and counts as missing the target.
    if (real->second.failed || floor == r.end() || floor->second.failed) {
      md << "failed: " << real->second.error << " | | | |" << (withWrites ? " |" : " |") << "\n";
      allMet = false;
      continue;
    }
    // The ratio is measurement over floor. For example, 12.0 ms against a floor of 10.0 ms gives
    // 1.20, which meets a target of 1.5.
    const double ratio = real->second.ms / floor->second.ms;
    const bool met = ratio <= target;
    allMet = allMet && met;
    md << fixed(real->second.ms, 1) << " | " << fixed(floor->second.ms, 1) << " | **"
       << fixed(ratio, 2) << "** | " << (met ? "yes" : "**no**") << " |";
    // The Confirm table has a writes / files / MB column. The store table has only MB, so the two
    // tables keep different column counts.
    if (withWrites) {
      md << " " << fixed(counter(real->second, "writes"), 2) << " / "
         << fixed(counter(real->second, "files"), 2) << " / "
         << fixed(counter(real->second, "MB"), 1) << " |";
    } else {
      md << " " << fixed(counter(real->second, "MB"), 1) << " |";
    }
    md << "\n";
  }
  return allMet;
}

/// How a time per answer grows from one bank size to the next: the exponent of size it grows
/// with (1 is linear), and whether it stayed at or under 1 all along.
class Growth {
public:
  /// The table cell for `value` at `size`: the exponent from the size before, if any.
  std::string cell(long size, double value) {
    std::string text;
    // An exponent needs a previous size that is above 0 and smaller than this one. The first size,
    // and the size after the sample store (0), therefore get an empty cell, since the log of a
    // ratio to 0 has no value.
    if (before_ && before_->first > 0 && size > before_->first) {
      // The exponent k is the one in time growing as size to the k-th power: log(time ratio) over
      // log(size ratio). From 1,000 to 10,000 questions, 2 ms going to 20 ms gives log 10 / log 10
      // = 1.00, which counts as linear. 2 ms going to 40 ms gives log 20 / log 10 ≈ 1.30, which is
      // flagged.
      const double exponent =
          std::log(value / before_->second) / std::log(static_cast<double>(size) / before_->first);
      linear_ = linear_ && exponent <= 1.0;
      text = fixed(exponent, 2) + (exponent <= 1.0 ? "" : " (**faster than linear**)");
    }
    // The pair just shown becomes the base for the next size. A failed row does not pass through
    // here, so the next exponent is taken from the last successful size.
    before_ = std::make_pair(size, value);
    return text;
  }
  // A failed size makes the whole series count as not linear, since its growth cannot be shown.
  void failed() { linear_ = false; }
  bool linear() const { return linear_; }

private:
  // The last (size, time per answer) pair that received a cell, or none before the first.
  std::optional<std::pair<long, double>> before_;
  bool linear_ = true;
};

std::string contextLine(const Json& c) {
  // Without a context (no confirm.json), the header sentence simply leaves the run description
  // out.
  if (c.empty())
    return "";
  std::ostringstream s;
  s << "Run " << c.value("date", "") << " on " << c.value("host_name", "") << ", "
    << c.value("num_cpus", 0) << " CPUs at " << c.value("mhz_per_cpu", 0) << " MHz";
  // Only the first entry of load_avg, the one-minute average in Google Benchmark's context, is
  // printed.
  if (c.contains("load_avg") && c["load_avg"].is_array() && !c["load_avg"].empty())
    s << ", load average " << fixed(c["load_avg"][0].get<double>(), 2) << " at the start";
  s << ".";
  return s.str();
}

/// Writes server_load.md from load_bench's load.json; false when there is none.
bool writeServerLoad(const fs::path& loadJson, const fs::path& out) {
  // A missing load.json returns false and writes no server_load.md. Callers decide whether that is
  // an error.
  std::ifstream in(loadJson);
  if (!in)
    return false;
  const Json j = Json::parse(in);
  const Json c = j.value("context", Json::object());
  std::ostringstream md;
  md << "# korvat-server under load\n\n"
     << "Written by `bench/report.sh` (or `bench/report.sh server` alone) from "
     << "`bench/load_bench` in the release build. Run " << c.value("date", "") << " on "
     << c.value("host_name", "") << ", " << c.value("num_cpus", 0) << " CPUs, load average "
     << fixed(c.value("load_avg_start", 0.0), 2) << " at the start; the load generator, every "
     << "server process and PostgreSQL share those CPUs.\n\n"
     << "Each database holds " << c.value("stored_scores", 0) << " scores and "
     << c.value("stored_answers", 0) << " answers (seeded through the bulk paths: COPY for "
     << "PostgreSQL, one transaction of prepared inserts for SQLite). " << c.value("connections", 0)
     << " keep-alive connections on loopback, spread evenly over "
     << "the server processes as a load balancer would, send requests for "
     << fixed(c.value("seconds_per_run", 0.0), 0) << " s (200,000 at most) per row. A "
     << "comparison is a new candidate's score each time: stored, counted, and the page drawn "
     << "from the counts. An upload is a new test's 78 answers, each stored and counted for "
     << "the item statistics. The floor is korvat-server's own HTTP layer (Boost.Beast) "
     << "serving a static page of the comparison page's size. PostgreSQL 15 runs with its "
     << "defaults but `shared_buffers=256MB`, so a commit is on the disk before the reply, as "
     << "SQLite's WAL mode with `synchronous=FULL` promises too: an acknowledged upload "
     << "survives a power cut.\n\n"
     << "| page | storage | server processes | requests/s | p50 ms | p99 ms | of static |\n"
     << "|---|---|---|---|---|---|---|\n";
  // One table row is written per entry of "runs". Missing fields print as empty text or 0.
  for (const Json& r : j.value("runs", Json::array())) {
    md << "| " << r.value("page", "") << " | " << r.value("backend", "") << " | "
       << r.value("processes", 0) << " | " << fixed(r.value("per_second", 0.0), 0) << " | "
       << fixed(r.value("p50_ms", 0.0), 2) << " | " << fixed(r.value("p99_ms", 0.0), 2) << " | "
       << fixed(r.value("of_static", 0.0), 2) << " |\n";
    // A row with failed requests is followed by a bold note between table rows, which ends that
    // Markdown table. The rows after it start a new table without a header.
    if (r.value("failures", 0) > 0)
      md << "\n**" << r.value("failures", 0) << " requests of that row failed.**\n\n";
  }
  md << "\nProcesses add throughput only where there are cores to run them: here the load "
        "generator, every server process and PostgreSQL share the machine's CPUs (and other "
        "work on it, see the load average above), so two and four processes show that they "
        "serve one database together, every request answered, rather than a gain.\n";
  // Each slow-clients entry gets its own heading and paragraph. When there are none, the section
  // is left out entirely.
  for (const Json& r : j.value("slow_clients", Json::array())) {
    md << "\n## A normal client among slow ones\n\n"
       << r.value("slow_clients", 0) << " connections each send a request head one line a second "
       << "(they never finish it) while a normal client asks for the order page on a fresh "
       << "connection every 20 ms: it waits " << fixed(r.value("p50_ms", 0.0), 2)
       << " ms at the median and " << fixed(r.value("p99_ms", 0.0), 2) << " ms at the 99th "
       << "percentile (" << r.value("requests", 0) << " served, " << r.value("failures", 0)
       << " failed). The server closes each slow connection when its head's deadline passes.\n";
  }
  md << "\n## The comparison does not grow with the stored scores\n\n"
     << "The service's own time for one comparison (the score stored and counted, the counts "
        "read, the page drawn), without HTTP, median of 300, in the same database at 1,000 "
        "and at 100,000 stored scores:\n\n"
     << "| storage | ms at 1,000 scores | ms at 100,000 scores |\n|---|---|---|\n";
  // One row per storage backend comparing the service time at the two stored-score counts. Three
  // decimals are used because these times are small.
  for (const Json& r : j.value("service", Json::array())) {
    md << "| " << r.value("backend", "") << " | " << fixed(r.value("ms_at_1000", 0.0), 3) << " | "
       << fixed(r.value("ms_at_100000", 0.0), 3) << " |\n";
  }
  md << "\nThe page reads a count per value of each measure (a few hundred rows, kept up to "
        "date in the same transaction as each score), never the scores; storing a score looks "
        "its line up in an index to store it once.\n";
  // The file is written in one piece from the buffer, after every section has been built.
  std::ofstream(out) << md.str();
  return true;
}

} // namespace

int main(int argc, char** argv) {
  // With `--server`, only server_load.md is written. A missing load.json exits with 1, while the
  // usage error below exits with 2.
  if (argc == 4 && std::string(argv[1]) == "--server") {
    // Only the server's part, from load.json.
    if (!writeServerLoad(fs::path(argv[2]) / "load.json", fs::path(argv[3]) / "server_load.md")) {
      std::cerr << "make_report: no load.json in " << argv[2] << "\n";
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: make_report RESULTS_DIR REPORT_DIR\n"
                 "       make_report --server RESULTS_DIR REPORT_DIR\n";
    return 2;
  }
  const fs::path results = argv[1];
  const fs::path report = argv[2];
  // The report folder is created first, because every later ofstream here would fail silently in a
  // missing folder.
  fs::create_directories(report);
  // In the full report, a missing load.json is not an error: the return value is ignored, and the
  // README still links to server_load.md.
  writeServerLoad(results / "load.json", report / "server_load.md");
  // Each results file hands back its own context, but only the Confirm run's context appears in
  // the report header.
  Json cConfirm, cStore, cWhole, cSeries, cStart;
  const Results confirm = readResults(results / "confirm.json", cConfirm);
  const Results store = readResults(results / "store.json", cStore);
  const Results whole = readResults(results / "whole_test.json", cWhole);
  const Results series = readResults(results / "series.json", cSeries);
  const Results startup = readResults(results / "startup.json", cStart);
  Json cDurable;
  const Results durable = readResults(results / "durable.json", cDurable);

  std::ostringstream md;
  md << "# KORVAT Diagnostic: performance report\n\n"
     << "Written by `bench/report.sh` from the release build (preset `release`). "
     << contextLine(cConfirm) << " Every figure is the median of repeated runs; each "
     << "measurement ran interleaved with its floor in the same process, so a busy disk or "
     << "processor weighs on both alike. Times are wall-clock: the floors flush to the disk "
     << "(fsync) just as the program does.\n\n";

  md << "## Confirm: the whole click against the floor of its disk work\n\n"
     << "The time of `cmdConfirm_Click` as a candidate presses it through the headless driver "
     << "(an option clicked and Next pressed before, untimed): the answer recorded, the files "
     << "saved, the next item chosen and laid out. The mean over every Confirm of a sitting "
     << "that leads to another question (36 Quantitative, 40 Verbal), median of the sittings. "
     << "The floor writes the same files the click rewrote, once each and at the size it left "
     << "them, with plain system calls (open, write, fsync, close, rename, fsync of the "
     << "folder). Banks of N questions hold N questions of each of the section's types "
     << "(and the passages for N Reading Comprehension questions), texts as long as the "
     << "sample's. Target: at most 1.5 times the floor.\n\n"
     << "| section | bank | Confirm ms | floor ms | ratio | within 1.5 | writes / files / MB "
        "per Confirm |\n|---|---|---|---|---|---|---|\n";
  // The Verbal call comes before `&& confirmMet`, so its rows are written even when Quantitative
  // already missed its target. With the operands swapped, short-circuiting would skip the whole
  // Verbal table.
  bool confirmMet =
      ratioRows(md, confirm, "Quantitative", "ConfirmQuant", "ConfirmQuantFloor", 1.5, true);
  confirmMet = ratioRows(md, confirm, "Verbal", "ConfirmVerbal", "ConfirmVerbalFloor", 1.5, true) &&
               confirmMet;
  // An empty confirm map (a missing or empty file) gives "Not measured" rather than the success
  // line.
  md << "\n"
     << (confirm.empty() ? "Not measured in this run.\n\n"
         : confirmMet    ? "Every Confirm is within its target.\n\n"
                         : "**Some Confirm misses its target.**\n\n")
     << "Writes counts every file replaced, files the distinct ones. Where the next question "
        "is of the type just answered, the answer's used flag and the shuffle of the next "
        "choice both change the bank; the click saves it once, at its end (equal counts).\n\n";

  md << "## Store copy and commit against copying the same bytes\n\n"
     << "`decript_codetext` (store to working files at start-up) against reading each of the "
        "eleven store files and writing it atomically as its working file; `Save_Data_Files` "
        "(working files to store as one unit, then clearing them) against reading each "
        "working file, writing it atomically as its store file and writing the cleared "
        "working file. No target was set. Both also check every record (the copy builds the "
        "tables the start-up check reads), which the floor does not; the start-up copy "
        "leaves its working files to the system to write back (see the end of this page), "
        "while the floor flushes them, so at small sizes it can beat its floor.\n\n"
     << "| procedure | bank | procedure ms | floor ms | ratio | within 1.5 | MB |\n"
        "|---|---|---|---|---|---|---|\n";
  // No target was set for the copy and commit, so the met flags are discarded. 1.5 only fills the
  // "within 1.5" column.
  ratioRows(md, store, "decript_codetext", "decript_codetext", "decript_codetextFloor", 1.5, false);
  ratioRows(md, store, "Save_Data_Files", "Save_Data_Files", "Save_Data_FilesFloor", 1.5, false);
  md << (store.empty() ? "\nNot measured in this run.\n" : "") << "\n";

  md << "## A whole test through korvat-drive\n\n"
     << "korvat-drive driven through a pipe as another program drives it: start, welcome, "
        "directions, 37 Quantitative and 41 Verbal answers, leaving from the summary (the "
        "commit). The whole test is the time from starting the process until it ended with "
        "the store committed; the time per answer is each Confirm from sending it until its "
        "reply (median of every answer of the run). Target: the time per answer grows no "
        "faster than the bank.\n\n"
     << "| bank | whole test s | per answer ms (median) | per answer ms (mean) | growth "
        "exponent from the size before | korvat-drive peak MB |\n|---|---|---|---|---|---|\n";
  // answer_time.dat is the data file that answer_time.gp plots. It is written even when no
  // WholeTest results exist, in which case it holds only its header line.
  std::ofstream dat(report / "answer_time.dat");
  dat << "# questions per bank, per answer ms (median), per answer ms (mean)\n";
  Growth growth;
  for (long size : sizesOf(whole, "WholeTest")) {
    // `at` cannot throw here, because the size comes from the keys of the same map.
    const Result& r = whole.at({"WholeTest", size});
    md << "| " << sizeName(size) << " | ";
    if (r.failed) {
      md << "failed: " << r.error << " | | | | |\n";
      growth.failed();
      continue;
    }
    // The time per answer comes from the benchmark's answer_ms counter, not from its real time.
    // The real time is the whole test and is shown in seconds below.
    const double answer = counter(r, "answer_ms");
    const double mean = counter(r, "answer_mean_ms");
    md << fixed(r.ms / 1e3, 2) << " | " << fixed(answer, 1) << " | " << fixed(mean, 1) << " | "
       << growth.cell(size, answer) << " | " << fixed(counter(r, "peak_MB"), 0) << " |\n";
    // The sample store (size 0) is kept out of the data file, because the plot uses logarithmic
    // axes, where 0 cannot be placed.
    if (size > 0)
      dat << size << " " << answer << " " << mean << "\n";
  }
  md << "\n"
     << (whole.empty()     ? "Not measured in this run.\n\n"
         : growth.linear() ? "The time per answer grows no faster than linearly "
                             "(a growth exponent of at most 1 between sizes).\n\n"
                           : "**The time per answer grows faster than linearly.**\n\n");

  md << "## Five tests of the series through korvat-bank simulate\n\n"
     << "`korvat-bank simulate BANK --tests 5 --abilities average=0.6`: one candidate of "
        "average ability sits the five tests of the series through the real screens, each "
        "test started (the store copied and checked), answered and committed in turn. The "
        "time per answer is the whole run over the answers it reports, so it carries each "
        "test's start and commit as well. Target: it grows no faster than the bank.\n\n"
     << "| bank | five tests s | answers | per answer ms | growth exponent from the size "
        "before | peak MB |\n|---|---|---|---|---|---|\n";
  // series_time.dat is the third curve of answer_time.gp, so both sections share one figure, which
  // is linked after this section.
  std::ofstream seriesDat(report / "series_time.dat");
  seriesDat << "# questions per bank, per answer ms over five tests of korvat-bank simulate\n";
  Growth seriesGrowth;
  for (long size : sizesOf(series, "Series")) {
    const Result& r = series.at({"Series", size});
    md << "| " << sizeName(size) << " | ";
    if (r.failed) {
      md << "failed: " << r.error << " | | | | |\n";
      seriesGrowth.failed();
      continue;
    }
    // For series runs, answer_ms already carries each test's start and commit, as the paragraph
    // above states.
    const double answer = counter(r, "answer_ms");
    md << fixed(r.ms / 1e3, 2) << " | " << fixed(counter(r, "answers"), 0) << " | "
       << fixed(answer, 1) << " | " << seriesGrowth.cell(size, answer) << " | "
       << fixed(counter(r, "peak_MB"), 0) << " |\n";
    if (size > 0)
      seriesDat << size << " " << answer << "\n";
  }
  md << "\n"
     << (series.empty()          ? "Not measured in this run.\n\n"
         : seriesGrowth.linear() ? "The time per answer grows no faster than linearly.\n\n"
                                 : "**The time per answer grows faster than linearly.**\n\n")
     << "![Time per answer against bank size](answer_time.png)\n\n";

  md << "## A whole test against the floor of its durable writes\n\n"
     << "A whole test as the candidate pays for it, replayed through korvat-drive from a "
        "script: the process started, the store copied to the working files and checked, the "
        "welcome and directions passed, 37 Quantitative and 41 Verbal answers, and the program "
        "ended at the end of the script without leaving from the summary (no commit). The floor is "
        "the least work with the same durability: the "
        "start-up copy of the eleven store files, then every file the test replaced after its "
        "start-up (per answer the bank and the responses, at the end of each section the test "
        "results and status), each at the size the test left it and each written whole with "
        "plain system calls (write, fsync, rename, fsync of the folder). The batch floor writes "
        "each event's files as the program does, as one batch: every file written and flushed, "
        "then each renamed, then the folder flushed once. Each repetition runs "
        "all three, in turn, in one process; a ratio is the median of the repetitions' ratios. "
        "Flushes per answer are the fsync and fdatasync calls of one run of the test under "
        "strace, start-up included, divided by its 78 answers (target 3.5). "
        "The processor times tell what the program itself does beside the disk's waits. "
        "Target: at most 1.3 times the floor at 200, 10,000 and 100,000 questions per type. "
        "When the run was given another build of korvat-drive (KORVAT_DRIVE_BASELINE, the "
        "program before a change), it ran beside them and its ratio and processor time are "
        "shown as well.\n\n"
     << "| bank | test ms | floor ms | ratio | within 1.3 | batch floor ms | ratio to it | "
        "flushes per answer | test CPU ms | floor CPU ms | files "
        "written | korvat-drive peak MB | baseline ratio | baseline CPU ms |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  std::ofstream durableDat(report / "durable_test.dat");
  durableDat << "# questions per bank, whole test ms, floor ms, test CPU ms, floor CPU ms\n";
  // Starts as false when nothing was measured, so an empty durable.json never claims that every
  // size met its target.
  bool durableMet = !durable.empty();
  for (long size : sizesOf(durable, "DurableTest")) {
    const Result& r = durable.at({"DurableTest", size});
    md << "| " << sizeName(size) << " | ";
    if (r.failed) {
      md << "failed: " << r.error << " | | | | | | | | | | | | |\n";
      durableMet = false;
      continue;
    }
    // The ratio is the benchmark's own counter (the median of per-repetition ratios), not test_ms
    // over floor_ms. The two can differ, which is why this table does not use ratioRows.
    const double ratio = counter(r, "ratio");
    durableMet = durableMet && ratio <= 1.3;
    md << fixed(counter(r, "test_ms"), 0) << " | " << fixed(counter(r, "floor_ms"), 0) << " | **"
       << fixed(ratio, 2) << "** | " << (ratio <= 1.3 ? "yes" : "**no**") << " | "
       << fixed(counter(r, "batch_floor_ms"), 0) << " | " << fixed(counter(r, "batch_ratio"), 2)
       << " | "
       << (counter(r, "fsyncs_per_answer") > 0 ? fixed(counter(r, "fsyncs_per_answer"), 2)
                                               : std::string("-"))
       << " | " << fixed(counter(r, "test_cpu_ms"), 0) << " | "
       << fixed(counter(r, "floor_cpu_ms"), 0) << " | " << fixed(counter(r, "writes"), 0) << " | "
       << fixed(counter(r, "peak_MB"), 0) << " | ";
    // Without a baseline build, the baseline_ratio counter is 0 and both baseline cells are left
    // empty, which keeps the row's cell count equal to the header's.
    if (counter(r, "baseline_ratio") > 0)
      md << fixed(counter(r, "baseline_ratio"), 2) << " | "
         << fixed(counter(r, "baseline_cpu_ms"), 0);
    else
      md << " | ";
    md << " |\n";
    // Unlike answer_time.dat, every successful size is written here, including size 0.
    durableDat << size << " " << counter(r, "test_ms") << " " << counter(r, "floor_ms") << " "
               << counter(r, "test_cpu_ms") << " " << counter(r, "floor_cpu_ms") << "\n";
  }
  md << "\n"
     << (durable.empty() ? "Not measured in this run.\n\n"
         : durableMet    ? "Every size is within its target.\n\n"
                         : "**Not every size is within its target.**\n\n")
     << "![A whole test against its floor](durable_test.png)\n\n";

  md << "## Start-up of korvat against an empty Qt window\n\n"
     << "From starting the process until the platform reports its first window shown, under "
        "`QT_QPA_PLATFORM=offscreen`, with the peak resident memory up to that moment: "
        "`korvat` on a folder holding the sample store (its start-up copies the store to the "
        "working files and checks the bank first) against `empty_window`, a Qt Widgets "
        "program that shows one empty window (bench/empty_window.cpp). Target: within 1.25 "
        "times for both.\n\n";
  // Start-up benchmarks have no argument, so they are looked up under -1.
  const auto k = startup.find({"StartupKorvat", -1});
  const auto e = startup.find({"StartupEmptyWindow", -1});
  const auto t = startup.find({"StartupTextWindow", -1});
  auto peak = [](const Result& r) { return counter(r, "peak_MB"); };
  // The ratio table needs both korvat and the empty window. The text window is optional and only
  // adds two columns.
  if (k == startup.end() || e == startup.end()) {
    md << "Not measured in this run (the Qt program was not built).\n\n";
  } else if (k->second.failed || e->second.failed) {
    md << "Failed: " << k->second.error << e->second.error << "\n\n";
  } else {
    // Both ratios are korvat over the empty window. For example, 150 ms against 120 ms gives 1.25,
    // which still meets the 1.25 target.
    const double tRatio = k->second.ms / e->second.ms;
    const double mRatio = peak(k->second) / peak(e->second);
    md << "| | korvat | empty window | ratio | within 1.25 |";
    const bool withText = t != startup.end() && !t->second.failed;
    // The header and separator gain two columns only when the text window ran, so every row below
    // must add its cells under the same withText condition.
    md << (withText
               ? " window with one line of text | korvat to it |\n|---|---|---|---|---|---|---|\n"
               : "\n|---|---|---|---|---|\n");
    md << "| to the first window, ms | " << fixed(k->second.ms, 1) << " | "
       << fixed(e->second.ms, 1) << " | **" << fixed(tRatio, 2) << "** | "
       << (tRatio <= 1.25 ? "yes" : "**no**") << " |";
    if (withText)
      md << " " << fixed(t->second.ms, 1) << " | " << fixed(k->second.ms / t->second.ms, 2) << " |";
    md << "\n| peak memory, MB | " << fixed(peak(k->second), 1) << " | "
       << fixed(peak(e->second), 1) << " | **" << fixed(mRatio, 2) << "** | "
       << (mRatio <= 1.25 ? "yes" : "**no**") << " |";
    if (withText)
      md << " " << fixed(peak(t->second), 1) << " | " << fixed(peak(k->second) / peak(t->second), 2)
         << " |";
    auto cpu = [](const Result& r) { return counter(r, "cpu_ms"); };
    // The processor-time row appears only when both main programs reported cpu_ms. Its ratio cell
    // is not bold and has no target cell, while the text window's ratio carries its own 1.1
    // target.
    if (cpu(k->second) > 0 && cpu(e->second) > 0) {
      md << "\n| processor time to the first window, ms | " << fixed(cpu(k->second), 1) << " | "
         << fixed(cpu(e->second), 1) << " | " << fixed(cpu(k->second) / cpu(e->second), 2)
         << " | |";
      if (withText)
        md << " " << fixed(cpu(t->second), 1) << " | **"
           << fixed(cpu(k->second) / cpu(t->second), 2) << "** (target 1.1) |";
    }
    md << "\n\n";
    // The explanatory paragraph appears only when the text-window column is present.
    if (withText)
      md << "The window with one line of text (`empty_window --text`) tells apart what any "
            "window that shows text pays: the font configuration, FreeType and HarfBuzz are "
            "loaded before it can be laid out, which the empty window never does.\n\n";
  }

  md << "## The results server under load\n\n"
     << "Comparison pages and uploads a second with their median and 99th-percentile times, "
        "for SQLite and for PostgreSQL with one, two and four korvat-server processes, against "
        "the HTTP library serving a static page: [server_load.md](server_load.md).\n\n";

  md << "## What keeps the program near its floors\n\n"
     << "- A record keeps its formatted line until one of its fields changes (data/record.h), "
        "so a save formats only the records changed since the last one: an answer's used "
        "flag, the shuffle keys; every other line is copied.\n"
     << "- Reading a file tells whether its bytes are already in canonical form; the start-up "
        "copy and the commit then write them as read instead of formatting every record, and "
        "the commit checks the working files without building records it does not keep.\n"
     << "- The start-up copy of the store to the working files is not flushed to disk: the "
        "working files are remade from the store at every start before anything reads them, "
        "so a power cut cannot lose anything of them the store does not hold. Every other "
        "save is flushed as before.\n"
     << "- A section's click saves each table it changed once, at its end "
        "(data::AppDir::inOneEvent): a bank changed by the answer and by the shuffle of the next "
        "choice is written once. A read of a file writes its pending save first, and a "
        "direct write (clearing, the commit) drops it, so no reader can tell.\n"
     << "- The choice of a reading passage counts the unused questions of every passage in "
        "one pass over the questions instead of one pass per passage.\n"
     << "- A table is written as its records' kept lines, gathered by the system (writev) "
        "rather than joined into one copy first; a whole file is read straight into its "
        "buffer.\n"
     << "- The start-up copy holds one store file's bytes at a time: each is checked and "
        "written beside its working file, and all eleven replace the working files together.\n"
     << "- Before the first window: the program's icon is drawn when the platform asks for it, "
        "the command line is parsed by Qt's own parser and no iostream is set up.\n"
     << "- The tables the start-up copy parsed are kept by the application folder "
        "(data::AppDir::keep) once the bank is checked, and each section takes its own instead "
        "of parsing the working files again; a kept table is taken only while its file has the "
        "same identity, size and times and still holds, byte for byte, what the table would "
        "write, so a file changed behind the program's back is read afresh.\n"
     << "- A record read in canonical form keeps its line where it was read, in the file's "
        "bytes it shares with its neighbours; setting a number field (an answer's used flag, a "
        "shuffle key) rewrites that field there when its length stays, so no save formats a "
        "whole record for a change of a few bytes, and the writer hands unchanged neighbours "
        "to the system as one piece, straight from where they lie.\n"
     << "- The start-up copy's working files take their names without a rename over the old "
        "ones, which ext4 would answer by writing them to disk at once.\n"
     << "- Qt Charts and Qt Network are loaded when a chart is first drawn or the results "
        "server first asked for (korvat-extras); the screens name only installed font "
        "families, and a control's font is loaded before its window shows only when its "
        "height is near the font's size.\n"
     << "- korvat remembers the check of a sound bank (korvat.checked): a start with the very "
        "store files the last one checked copies them without parsing them again.\n"
     << "- The bank check finds duplicate ids in a hash set; korvat-bank simulate reads each "
        "bank once per run of the program and looks passages up by number.\n";
  // README.md is written only once the whole report has been built. It is overwritten on each run.
  std::ofstream(report / "README.md") << md.str();
  // The gnuplot script names its input and output files without folders, so it must be run with
  // REPORT_DIR as the working directory. It plots columns 2 and 3 of answer_time.dat and column 2
  // of series_time.dat.
  std::ofstream(report / "answer_time.gp")
      << "set terminal pngcairo size 800,500\n"
      << "set output 'answer_time.png'\n"
      << "set title 'Time per answer against bank size'\n"
      << "set xlabel 'questions per bank'\nset ylabel 'ms per answer'\n"
      << "set logscale xy\nset grid\nset key top left\n"
      << "plot 'answer_time.dat' using 1:2 with linespoints title 'korvat-drive, median', '' "
         "using 1:3 with linespoints title 'korvat-drive, mean', 'series_time.dat' using 1:2 "
         "with linespoints title 'korvat-bank simulate, five tests'\n";
  // The dashed line draws 1.3 times column 3 (the floor) of durable_test.dat, so a point of the
  // whole-test curve above it misses the target at that size. Column 4 is the test's processor
  // time.
  std::ofstream(report / "durable_test.gp")
      << "set terminal pngcairo size 800,500\n"
      << "set output 'durable_test.png'\n"
      << "set title 'A whole test against the floor of its durable writes'\n"
      << "set xlabel 'questions per bank'\nset ylabel 'ms'\n"
      << "set logscale xy\nset grid\nset key top left\n"
      << "plot 'durable_test.dat' using 1:2 with linespoints title 'whole test through "
         "korvat-drive', '' using 1:3 with linespoints title 'floor', '' using 1:($3*1.3) with "
         "lines dashtype 2 title '1.3 times the floor', '' using 1:4 with linespoints title "
         "'whole test, processor time'\n";
  std::cout << "wrote " << (report / "README.md").string() << "\n";
  return 0;
}
