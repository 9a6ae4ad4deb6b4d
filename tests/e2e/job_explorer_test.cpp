// Seeded random sequences of typed keys and signals against a picker run in
// an interactive shell; after each, the run is brought back (SIGCONT to
// what is left, fg where the shell has it, q and Esc) and must end, leave
// nothing running and give the shell its terminal as it was. Where a
// typed signal key made the kernel throw away output not yet read, only the
// line settings can be checked.
// MOVIRAK_EXPLORE_SEQUENCES and MOVIRAK_EXPLORE_SEED set how many and
// from where; scripts/explore-jobs runs a long exploration.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/job_run.h"
#include "support/run_process.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;
using testing::JobRun;

int fromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// The run's processes now: the picker, and its interpreter and player if playing.
pid_t named(JobRun& job, const std::string& name) {
  for (const pid_t pid : job.shell().jobProcesses()) {
    if (testing::processName(pid) == name && !testing::processEnded(pid)) return pid;
  }
  return 0;
}

// One step of a sequence: a key typed, or a signal sent to one program or to the picker's group.
struct Step {
  std::string key;
  int signal = 0;
  int target = 0;  // 0 the picker, 1 the interpreter, 2 the player, 3 the picker's group

  std::string describe() const {
    if (!key.empty()) return "key " + ::testing::PrintToString(key);
    static const char* const targets[] = {"the picker", "the interpreter", "the player", "the group"};
    return std::string(sigabbrev_np(signal)) + " to " + targets[target];
  }
};

std::vector<Step> sequence(std::mt19937& random) {
  static const std::vector<std::string> keys = {"\x1a", "\x03", "\x1c", "\r", "q", "\x1b[C"};
  static const std::vector<int> signals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP, SIGCONT,
                                           SIGTERM, SIGHUP,  SIGINT,  SIGWINCH};
  std::vector<Step> steps(std::uniform_int_distribution<std::size_t>(1, 6)(random));
  for (Step& step : steps) {
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
      step.key = keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random)];
    } else {
      step.signal = signals[std::uniform_int_distribution<std::size_t>(0, signals.size() - 1)(random)];
      step.target = std::uniform_int_distribution<int>(0, 3)(random);
    }
  }
  return steps;
}

// Every process of the run with its state and process group, for a failure's message.
std::string processes(JobRun& job) {
  std::string all;
  for (const pid_t pid : job.shell().jobProcesses()) {
    all += " " + testing::processName(pid) + " " + std::to_string(pid) + " " + testing::processState(pid) + " group " +
           std::to_string(getpgid(pid)) + ";";
  }
  return all;
}

void take(JobRun& job, const Step& step) {
  if (!step.key.empty()) {
    job.pty().send(step.key);
  } else {
    const pid_t picker = job.picker();
    const pid_t pid = step.target == 0   ? picker
                      : step.target == 1 ? named(job, "movirak-command")
                      : step.target == 2 ? named(job, "quickfli")
                                         : -picker;
    if (pid != 0) kill(pid, step.signal);
  }
  // The terminal keeps reading, as a real one does.
  job.pty().readAvailable();
}

// Brings the run back and ends it: what is stopped on its own is continued,
// fg where the shell has the terminal, q where it plays, Esc at the menu.
void bringBackAndEnd(JobRun& job) {
  const pid_t shell = job.pty().pid(), picker = job.picker();
  for (const pid_t pid : job.shell().jobProcesses()) kill(pid, SIGCONT);
  for (int round = 0; round < 10 && !testing::processEnded(picker); ++round) {
    enum { stopped, playing, menu, ended } state = ended;
    ASSERT_TRUE(job.pty().waitUntil([&](EmulatedTerminal& s) {
      const pid_t foreground = job.pty().foregroundGroup();
      if (testing::processEnded(picker)) {
        state = ended;
      } else if (foreground == shell && testing::processState(picker) == 'T') {
        state = stopped;
      } else if (foreground != shell && testing::drawing(s)) {
        state = playing;
      } else if (foreground == picker && testing::menuShown(s)) {
        state = menu;
      } else {
        return false;
      }
      return true;
    })) << "neither ended nor answering: the foreground " << job.pty().foregroundGroup() << "," << processes(job)
        << "\n"
        << testing::dump(job.screen());
    if (state == stopped) {
      // Whatever was typed at the prompt meanwhile is cleared first.
      job.pty().send("\x15");
      job.shell().run("fg");
      job.pty().waitUntil([&](EmulatedTerminal&) { return job.pty().foregroundGroup() != shell; });
    } else if (state == playing) {
      job.pty().send("q");
      job.pty().waitUntil([&](EmulatedTerminal& s) { return !testing::drawing(s); });
    } else if (state == menu) {
      job.pty().send("\x1b[27u");
      job.pty().waitUntil([&](EmulatedTerminal&) { return testing::processEnded(picker); });
    }
  }
  ASSERT_TRUE(testing::processEnded(picker)) << "the foreground " << job.pty().foregroundGroup() << ","
                                              << processes(job) << "\n"
                                              << ::testing::PrintToString(job.shell().outputFrom(0)) << "\n"
                                              << testing::dump(job.screen());
  // A prompt, at which the shell collects the job at the latest.
  job.pty().send("\x15\r");
  job.expectNothingLeft();
  // A signal key typed in the shell's settings (its echo, "^C", shows it)
  // makes the kernel throw away what the terminal has not read yet, the
  // programs' last bytes among them: no program can know what was read.
  const std::string all = job.shell().outputFrom(0);
  const bool flushed = std::ranges::any_of(std::array{"^C", "^\\", "^Z"}, [&](const char* echo) {
    return all.find(echo) != std::string::npos;
  });
  job.expectHandedBack(!flushed);
}

TEST(JobExplorer, SeededSequencesOfKeysAndSignalsLeaveNothingBehind) {
  const int sequences = fromEnvironment("MOVIRAK_EXPLORE_SEQUENCES", 8);
  const int firstSeed = fromEnvironment("MOVIRAK_EXPLORE_SEED", 1);
  for (int seed = firstSeed; seed < firstSeed + sequences; ++seed) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const bool playing = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const std::vector<Step> steps = sequence(random);
    std::ostringstream trace;
    trace << "seed " << seed << (playing ? ", playing:" : ", in the menu:");
    for (const Step& step : steps) trace << " " << step.describe() << ";";
    SCOPED_TRACE(trace.str());
    JobRun job;
    ASSERT_NO_FATAL_FAILURE(job.startPicker());
    if (playing) {
      ASSERT_NO_FATAL_FAILURE(job.playFirst());
    }
    for (const Step& step : steps) take(job, step);
    ASSERT_NO_FATAL_FAILURE(bringBackAndEnd(job));
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace movirak
