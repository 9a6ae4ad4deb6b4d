// The picker on a terminal that has the kitty keyboard protocol.
#include <gtest/gtest.h>
#include <sys/wait.h>


#include "demo/animations.h"
#include "e2e/picker_session.h"
#include "fli/fli_encoder.h"

namespace movirak {
namespace {

using testing::EmulatedTerminal;
using testing::LaunchOptions;
using testing::PtyProcess;

// Esc comes unambiguous, so the menu ends on it at once: with an Esc delay
// of ten seconds, a lone Esc byte would hold it that long. The player gets
// the keyboard as the terminal had it, and the menu takes it again after.
TEST(KeyboardProtocol, TheMenuTakesItAndGivesItBackOnEveryWayOut) {
  testing::PickerSession session;
  session.animations.write("BALL.FLI", fli::encodeFli(demo::bouncingBall(), 3));
  LaunchOptions options;
  options.program = testing::binDir + "/movirak";
  options.workingDirectory = session.animations.path().string();
  options.environment = {{"ESCDELAY", "10000"}};
  options.answersKittyKeyboard = true;
  PtyProcess p(options);
  std::string started;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    started += p.takeOutput();
    return testing::menuShown(s) && started.find("\x1b[>1u") != std::string::npos;
  })) << dump(p.screen());

  p.send("\r");
  ASSERT_TRUE(p.waitUntil([](EmulatedTerminal& s) { return s.altScreen() && !s.cursorVisible(); }));
  std::string handedOver;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal&) {
    handedOver += p.takeOutput();
    return handedOver.find("\x1b[?2026h") != std::string::npos;
  }));
  const std::size_t popped = handedOver.find("\x1b[<u");
  ASSERT_NE(popped, std::string::npos) << "the player got the menu's keyboard";
  EXPECT_LT(popped, handedOver.find("\x1b[?2026h")) << "given back before the player's first frame";

  p.send("q");
  std::string takenBack;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    takenBack += p.takeOutput();
    return testing::menuShown(s) && takenBack.find("\x1b[>1u") != std::string::npos;
  })) << dump(p.screen());

  p.send("\x1b[27u");
  const auto status = p.waitExit(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value()) << "Esc waited for the Esc delay";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_NE(p.takeOutput().find("\x1b[<u"), std::string::npos) << "the keyboard is left as it was";
}

// A terminal that does not answer the question keeps the legacy keys.
TEST(KeyboardProtocol, ATerminalWithoutItIsNeverAskedToChange) {
  testing::PickerSession session;
  session.addFiles({"ONE.FLI"});
  PtyProcess& p = session.startWith(session.recordingComspec());
  std::string output;
  ASSERT_TRUE(p.waitUntil([&](EmulatedTerminal& s) {
    output += p.takeOutput();
    return testing::menuShown(s) && output.find("\x1b[?u") != std::string::npos;
  }));
  p.send("\x1b[B\x1b\x1b");
  ASSERT_TRUE(p.waitExit().has_value());
  output += p.takeOutput();
  EXPECT_EQ(output.find("\x1b[>1u"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[<u"), std::string::npos);
}

}  // namespace
}  // namespace movirak
