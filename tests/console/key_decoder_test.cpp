#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace movirak {
namespace {

std::string nul(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

std::vector<KeyString> decode(std::initializer_list<std::string_view> reads, bool expireAtEnd = true) {
  KeyDecoder decoder;
  std::vector<KeyString> keys;
  for (std::string_view read : reads) {
    decoder.feed(read);
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  }
  if (expireAtEnd) decoder.expire();
  while (decoder.hasKey()) keys.push_back(decoder.takeKey());
  return keys;
}

struct Case {
  std::string_view bytes;
  std::vector<KeyString> keys;
};

TEST(KeyDecoder, SequencesOfEveryTerminalGiveThePcKeys) {
  const std::vector<Case> cases = {
      // Arrows: CSI and SS3.
      {"\x1b[A", {nul(72)}}, {"\x1b[B", {nul(80)}}, {"\x1b[C", {nul(77)}}, {"\x1b[D", {nul(75)}},
      {"\x1bOA", {nul(72)}}, {"\x1bOB", {nul(80)}}, {"\x1bOC", {nul(77)}}, {"\x1bOD", {nul(75)}},
      // Home and End in all their forms.
      {"\x1b[H", {nul(71)}}, {"\x1bOH", {nul(71)}}, {"\x1b[1~", {nul(71)}}, {"\x1b[7~", {nul(71)}},
      {"\x1b[F", {nul(79)}}, {"\x1bOF", {nul(79)}}, {"\x1b[4~", {nul(79)}}, {"\x1b[8~", {nul(79)}},
      // Insert, Delete, Page Up, Page Down.
      {"\x1b[2~", {nul(82)}}, {"\x1b[3~", {nul(83)}}, {"\x1b[5~", {nul(73)}}, {"\x1b[6~", {nul(81)}},
      // Function keys: SS3, CSI n~, the Linux console.
      {"\x1bOP", {nul(59)}}, {"\x1bOS", {nul(62)}}, {"\x1b[11~", {nul(59)}}, {"\x1b[14~", {nul(62)}},
      {"\x1b[[A", {nul(59)}}, {"\x1b[[D", {nul(62)}}, {"\x1b[[E", {nul(63)}}, {"\x1b[15~", {nul(63)}},
      {"\x1b[17~", {nul(64)}}, {"\x1b[21~", {nul(68)}}, {"\x1b[23~", {nul(133)}}, {"\x1b[24~", {nul(134)}},
      // Modifiers give the PC's own codes.
      {"\x1b[1;5C", {nul(116)}}, {"\x1b[1;5D", {nul(115)}}, {"\x1b[1;5A", {nul(141)}},
      {"\x1b[1;2P", {nul(84)}}, {"\x1b[1;5H", {nul(119)}}, {"\x1b[1;3B", {nul(160)}},
      {"\x1b[3;5~", {nul(147)}}, {"\x1b[21;3~", {nul(113)}}, {"\x1b[1;2A", {nul(72)}},
      {"\x1b[Z", {nul(15)}},
      // rxvt's forms.
      {"\x1b[5^", {nul(132)}}, {"\x1bOc", {nul(116)}}, {"\x1b[c", {nul(77)}}, {"\x1b[2$", {nul(82)}},
      {"\x1b\x1b[A", {nul(152)}},
      // Ordinary keys.
      {"\r", {"\r"}}, {"\t", {"\t"}}, {"\x7f", {"\b"}}, {"\b", {"\b"}}, {"\x03", {"\x03"}},
      {"aZ5", {"a", "Z", "5"}}, {"\xc3\xa9", {"\x82"}}, {"\xe2\x96\x91", {"\xb0"}},
      // Alt with a key.
      {"\x1bx", {nul(45)}}, {"\x1bQ", {nul(16)}}, {"\x1b" "1", {nul(120)}}, {"\x1b\x7f", {nul(14)}},
      {"\x1b\r", {nul(28)}},
      // Lone Esc and pending prefixes at the timeout.
      {"\x1b", {"\x1b"}}, {"\x1b[", {nul(26)}}, {"\x1bO", {nul(24)}},
      // Esc pressed twice is two Escs, at the timeout or with a key after it.
      {"\x1b\x1b", {"\x1b", "\x1b"}}, {"\x1b\x1bx", {"\x1b", nul(45)}}, {"\x1b\x1b\x1b", {"\x1b", "\x1b", "\x1b"}},
      // Keypad in application mode, and its Enter as a line feed (tmux, Alacritty).
      {"\x1bOM", {"\r"}}, {"\x1bOq", {"1"}}, {"\n", {"\r"}},
      // The kitty keyboard protocol's reports: Esc unambiguous, Ctrl and Alt
      // as the PC has them, Caps Lock and Num Lock ignored.
      {"\x1b[27u", {"\x1b"}}, {"\x1b[27;65u", {"\x1b"}}, {"\x1b[13u", {"\r"}}, {"\x1b[127u", {"\b"}},
      {"\x1b[99;5u", {"\x03"}}, {"\x1b[122;5u", {"\x1a"}}, {"\x1b[120;3u", {nul(45)}},
      {"\x1b[9;2u", {nul(15)}}, {"\x1b[32;5u", {nul(3)}}, {"\x1b[97;9u", {}}, {"\x1b[57344u", {}},
      // Its keypad keys are the PC keys they stand for, Num Lock or not.
      {"\x1b[57414u", {"\r"}}, {"\x1b[57419u", {nul(72)}}, {"\x1b[57420;129u", {nul(80)}},
      {"\x1b[57423u", {nul(71)}}, {"\x1b[57424u", {nul(79)}}, {"\x1b[57417;5u", {nul(115)}}, {"\x1b[57399u", {"0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode({c.bytes}), c.keys) << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWholeAndNeverSwallowWhatFollows) {
  const std::vector<Case> cases = {
      {"\x1b[99~x", {"x"}},             // no such key
      {"\x1b[<0;10;5Mx", {"x"}},        // a mouse report
      {"\x1b[?1;2cA", {"A"}},           // a device attributes answer
      {"\x1b[200~\r", {"\r"}},          // bracketed paste start
      {"\x1b[1;99Ax", {"x"}},           // a modifier no keyboard has
      {"\x1b[1;2;3;4;5;6;7;8~x", {"x"}},  // more parameters than any key takes
      {"\x1b[1;2;3Hx", {"x"}},
      {"\x1b[1 qy", {"y"}},             // an intermediate byte
      {"\x1b[12\ry", {"\r", "y"}},      // broken off by a control byte
      {"\x1b[[Zq", {"q"}},              // Linux console letter that is no key
      {"\x1bO\x7f", {"\b"}},            // SS3 broken off
      {"\x1b\xc3\xa9x", {"x"}},          // Alt with a non-ASCII key: no PC code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode({c.bytes}), c.keys) << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, OverlongSequenceIsDroppedAndDecodingGoesOn) {
  const std::string junk = "\x1b[" + std::string(200, '1') + "~";
  const std::vector<KeyString> keys = decode({junk + "\x1b[A"});
  EXPECT_EQ(keys.back(), nul(72));
  for (const KeyString& key : keys) EXPECT_NE(key, "\x1b");
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  const std::string sequences[] = {"\x1b[1;5C", "\x1bOA", "\x1b[[B", "\x1b[21~", "\xe2\x96\x91"};
  for (const std::string& s : sequences) {
    const std::vector<KeyString> whole = decode({s});
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      EXPECT_EQ(decode({s.substr(0, cut), s.substr(cut)}), whole) << "cut at " << cut;
    }
  }
}

TEST(KeyDecoder, EscIsHeldUntilTheDelaySettlesIt) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.hasKey());
  EXPECT_TRUE(decoder.pending());
  decoder.feed("[");
  EXPECT_TRUE(decoder.pending());
  decoder.feed("B");
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), nul(80));
  EXPECT_FALSE(decoder.pending());

  decoder.feed("\x1b");
  decoder.expire();
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), "\x1b");
  EXPECT_FALSE(decoder.pending());
}

// The terminal's answers to queries, split at every byte, with a key before
// and after: each answer is whole and apart, and no byte of it is a key.
TEST(KeyDecoder, RepliesAreNeverKeysHoweverTheyAreSplit) {
  const std::vector<std::pair<std::string, TerminalReply>> replies = {
      {"\x1b[?62;4;22c", {'[', "?62;4;22c"}},                    // DA1, with sixel
      {"\x1b[>41;390;0c", {'[', ">41;390;0c"}},                  // DA2
      {"\x1bP1+r524742=382F382F38\x1b\\", {'P', "1+r524742=382F382F38"}},  // XTGETTCAP RGB
      {"\x1bP1$r0;48:2::1:2:3m\x1b\\", {'P', "1$r0;48:2::1:2:3m"}},     // DECRQSS of the SGR
      {"\x1b_Gi=31;OK\x1b\\", {'_', "Gi=31;OK"}},                 // kitty graphics
      {"\x1b]11;rgb:0000/0000/0000\x07", {']', "11;rgb:0000/0000/0000"}},  // OSC ended by BEL
      {"\x1b[6;20;10t", {'[', "6;20;10t"}},                      // the cell size in pixels
      {"\x1b[?2026;2$y", {'[', "?2026;2$y"}},                    // DECRPM, its "$" no rxvt key
      {"\x1b[?1u", {'[', "?1u"}},                                // kitty keyboard flags
      // A DA1 with 27 attributes, longer than any key.
      {"\x1b[?65;1;2;3;4;6;7;8;9;15;16;17;18;21;22;28;29;42;43;44;45;46;47;48;49;52;60c",
       {'[', "?65;1;2;3;4;6;7;8;9;15;16;17;18;21;22;28;29;42;43;44;45;46;47;48;49;52;60c"}},
      // The 8-bit forms: CSI, and DCS ended by the 8-bit ST.
      {"\x9b?62;22c", {'[', "?62;22c"}},
      {"\x90" "1$r0m\x9c", {'P', "1$r0m"}},
  };
  for (const auto& [bytes, reply] : replies) {
    const std::string all = "x" + bytes + "A";
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
      KeyDecoder decoder;
      std::vector<KeyString> keys;
      for (const std::string& part : {all.substr(0, cut), all.substr(cut)}) {
        decoder.feed(part);
        while (decoder.hasKey()) keys.push_back(decoder.takeKey());
      }
      EXPECT_EQ(keys, (std::vector<KeyString>{"x", "A"})) << ::testing::PrintToString(bytes) << " cut at " << cut;
      ASSERT_TRUE(decoder.hasReply()) << ::testing::PrintToString(bytes);
      EXPECT_EQ(decoder.takeReply(), reply);
      EXPECT_FALSE(decoder.hasReply());
    }
  }
}

// A string broken off by another Esc is dropped without swallowing the
// keys after it; one longer than any answer is dropped to its end, however
// far, and nothing inside it is a key; Esc P alone is still Alt-P.
TEST(KeyDecoder, BrokenAndEndlessStringsAreDropped) {
  EXPECT_EQ(decode({"\x1bPabc\x1b[Ax"}), (std::vector<KeyString>{nul(72), "x"}));
  const std::string longString = "\x1b]" + std::string(3000, 'a') + "\r" + std::string(3000, 'b');
  EXPECT_EQ(decode({longString + "\x1b\\x"}), (std::vector<KeyString>{"x"}));
  EXPECT_EQ(decode({longString, std::string(5000, 'c') + "\x07x"}), (std::vector<KeyString>{"x"})) << "in pieces";
  EXPECT_EQ(decode({"\x1bP"}), (std::vector<KeyString>{nul(25)}));
  // One that never ends gives the keyboard back at the pause after it.
  KeyDecoder decoder;
  decoder.feed(longString);
  EXPECT_TRUE(decoder.pending());
  decoder.expire();
  decoder.feed("q");
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), "q");
}

// CAN and SUB cancel a sequence or a string where they stand: it is no
// reply, they are no keys, and what follows is read afresh.
TEST(KeyDecoder, CanAndSubCancelWhatTheyInterrupt) {
  for (const std::string cancel : {"\x18", "\x1a"}) {
    KeyDecoder decoder;
    decoder.feed("\x1b[?62;" + cancel + "x\x1bP1$r0" + cancel + "y\x9b?1" + cancel + "z\x1b]11;" + cancel + "\x1b[A");
    std::vector<KeyString> keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    EXPECT_EQ(keys, (std::vector<KeyString>{"x", "y", "z", nul(72)})) << ::testing::PrintToString(cancel);
    EXPECT_FALSE(decoder.hasReply());
  }
}

// Esc typed just before an answer arrives is still Esc; a report whose
// parameters hold bytes a key never has is still one report.
TEST(KeyDecoder, AnEscTypedBeforeAnAnswerAndOddReportsStayApart) {
  KeyDecoder decoder;
  decoder.feed("\x1b\x1b[?62;22c");
  ASSERT_TRUE(decoder.hasKey());
  EXPECT_EQ(decoder.takeKey(), "\x1b");
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_TRUE(decoder.hasReply());
  EXPECT_EQ(decoder.takeReply(), (TerminalReply{'[', "?62;22c"}));
  decoder.feed("\x1b[6;-5;3t");
  EXPECT_FALSE(decoder.hasKey()) << "no 5;3t read as keys";
  EXPECT_TRUE(decoder.hasReply());
}

TEST(KeyDecoder, ManyKeysInOneRead) {
  EXPECT_EQ(decode({"\x1b[A\x1b[B\rq\x1b[H"}), (std::vector<KeyString>{nul(72), nul(80), "\r", "q", nul(71)}));
}

}  // namespace
}  // namespace movirak
