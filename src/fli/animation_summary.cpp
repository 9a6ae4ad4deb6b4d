/*
 * Decodes an animation once from start to end to total its frames and running time, then puts the
 * result into one line of text. summarise() drives the decoder until decodeNext() returns false;
 * describe() needs only the summary and sets what was counted against what the header claims.
 */
#include "fli/animation_summary.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace movirak::fli {

AnimationSummary summarise(Decoder& decoder, const std::function<void(std::size_t)>& behind) {
  AnimationSummary summary;
  summary.header = decoder.header();
  while (decoder.decodeNext()) {
    // The ring frame stands in for frame 1 of the next pass.
    if (!decoder.atRing()) {
      ++summary.decoded;
      summary.pass += decoder.delay();
    }
    behind(decoder.nextOffset());
  }
  summary.problem = decoder.problem();
  // Known only once the decoder came to where the ring frame should be.
  summary.frames = decoder.frameCount();
  return summary;
}

std::string describe(const AnimationSummary& summary) {
  const Header& h = summary.header;
  std::string text = h.type == FileType::fli ? "FLI" : "FLC";
  text += ", " + std::to_string(h.width) + " x " + std::to_string(h.height);
  if (h.format != PixelFormat::indexed) {
    text += h.format == PixelFormat::bgr24 ? ", 24-bit colour" : h.format == PixelFormat::rgb555 ? ", 15-bit colour" : ", 16-bit colour";
  }
  text += ", " + std::to_string(summary.frames) + (summary.frames == 1 ? " frame" : " frames");
  if (summary.frames != h.frames) text += " (the header counts " + std::to_string(h.frames) + ")";
  // With 10 frames of which 7 decode, this gives "10 frames (7 play)".
  if (summary.decoded < summary.frames) text += " (" + std::to_string(summary.decoded) + " play)";
  text += ", " + std::to_string(std::chrono::round<std::chrono::milliseconds>(h.frameDelay()).count()) + " ms a frame";
  char number[48];
  // The pass adds up decoded frames only, so its length is given just when no problem was met.
  if (summary.problem.empty()) {
    std::snprintf(number, sizeof number, ", %.1f s a pass", std::chrono::duration<double>(summary.pass).count());
    text += number;
  }
  const double shown = h.shape();
  // 4/3 has no exact double, hence the tolerance.
  if (std::abs(shown * 3 - 4) < 1e-9) {
    text += ", shown at 4:3";
  } else if (shown != static_cast<double>(h.width) / h.height) {
    std::snprintf(number, sizeof number, ", shown at %.2f:1", shown);
    text += number;
  }
  return text;
}

}  // namespace movirak::fli
