// midi_smf_test.cpp - the recording of raw MIDI bytes as a Standard MIDI
// File: running status and system exclusive messages come out as whole
// events, stray bytes are dropped, delta times follow the clock ticks, and
// the file around the events is a well-formed format 0 file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "devices/smf.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes hex(const std::string &text) {
  Bytes out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back((uint8_t)strtoul(word.c_str(), nullptr, 16));
  return out;
}

std::string shown(const Bytes &b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", c);
    s += buf;
  }
  return s;
}

// The file written after feeding the input: hex bytes, each "@N" setting
// the clock tick of the bytes after it (0 at first).
Bytes recorded(const std::string &input) {
  SmfRecord r;
  FILE *scratch = tmpfile();
  EXPECT_NE(scratch, nullptr);
  smfstart(&r, scratch);
  int32_t tick = 0;
  std::istringstream in(input);
  std::string word;
  while (in >> word) {
    if (word[0] == '@') tick = (int32_t)strtol(word.c_str() + 1, nullptr, 10);
    else smfbyte(&r, (uint8_t)strtoul(word.c_str(), nullptr, 16), tick);
  }
  FILE *out = tmpfile();
  EXPECT_NE(out, nullptr);
  EXPECT_TRUE(smfwrite(&r, out));
  smfclose(&r);
  Bytes file;
  rewind(out);
  for (int c; (c = getc(out)) != EOF;) file.push_back((uint8_t)c);
  fclose(out);
  return file;
}

const Bytes HEAD = hex("4D 54 68 64 00 00 00 06 00 00 00 01 00 14 4D 54 72 6B");
const Bytes TEMPO = hex("00 FF 51 03 0F 42 40");
const Bytes END = hex("00 FF 2F 00");

// The events of the one track, after checking everything around them.
Bytes events(const Bytes &file) {
  size_t fixed = HEAD.size() + 4 + TEMPO.size() + END.size();
  if (file.size() < fixed) {
    ADD_FAILURE() << "too short: " << shown(file);
    return {};
  }
  EXPECT_EQ(Bytes(file.begin(), file.begin() + HEAD.size()), HEAD);
  size_t at = HEAD.size();
  uint32_t len = (uint32_t)file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
  EXPECT_EQ(len, file.size() - HEAD.size() - 4) << "track length";
  at += 4;
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + TEMPO.size()), TEMPO);
  at += TEMPO.size();
  EXPECT_EQ(Bytes(file.end() - END.size(), file.end()), END);
  return Bytes(file.begin() + at, file.end() - END.size());
}

struct GroupCase {
  const char *name, *input, *events;
};

TEST(MidiFile, RawBytesBecomeWholeEvents) {
  const GroupCase cases[] = {
      {"note on and off, delta in ticks", "90 3C 64 @10 80 3C 00", "00 90 3C 64 0A 80 3C 00"},
      {"running status", "90 3C 64 @5 3E 64 @6 3C 00", "00 90 3C 64 05 90 3E 64 01 90 3C 00"},
      {"one data byte with running status", "C0 05 06 D0 40", "00 C0 05 00 C0 06 00 D0 40"},
      {"every channel kind", "A1 3C 10 B2 07 64 E3 00 40",
       "00 A1 3C 10 00 B2 07 64 00 E3 00 40"},
      {"stray data before any status", "3C 64 90 3C 64", "00 90 3C 64"},
      {"a message cut short by a status", "90 3C 80 3C 00", "00 80 3C 00"},
      {"an unfinished message at the end", "90 3C 64 91 3C", "00 90 3C 64"},
      {"system exclusive", "F0 7E 7F 09 01 F7", "00 F0 05 7E 7F 09 01 F7"},
      {"exclusive ended by a status byte", "F0 43 10 90 3C 64", "00 F0 03 43 10 F7 00 90 3C 64"},
      {"exclusive unfinished at the end", "F0 41 10", "00 F0 03 41 10 F7"},
      {"empty exclusive", "F0 F7", "00 F0 01 F7"},
      {"exclusive cancels running status", "90 3C 64 F0 01 F7 3E 64", "00 90 3C 64 00 F0 02 01 F7"},
      {"exclusive timed by its last byte", "F0 01 @3 02 @7 F7", "07 F0 03 01 02 F7"},
      {"end of exclusive without a start", "F7 3C 64 90 3C 64", "00 90 3C 64"},
      {"real time inside a message", "90 F8 3C 64", "00 F7 01 F8 00 90 3C 64"},
      {"real time inside an exclusive is dropped", "F0 01 F8 02 F7", "00 F0 03 01 02 F7"},
      {"system common as escapes", "F2 10 20 30 F6 F1 05", "00 F7 03 F2 10 20 00 F7 01 F6 00 F7 02 F1 05"},
      {"system common cancels running status", "90 3C 64 F3 01 3E 64", "00 90 3C 64 00 F7 02 F3 01"},
      {"time starts at the first byte", "@7 90 3C 64 @9 80 3C 00", "00 90 3C 64 02 80 3C 00"},
      {"a clock that goes back adds nothing", "@20 90 3C 64 @5 80 3C 00 @8 90 3E 64",
       "00 90 3C 64 00 80 3C 00 03 90 3E 64"},
      {"two-byte delta", "90 3C 64 @200 80 3C 00", "00 90 3C 64 81 48 80 3C 00"},
      {"three-byte delta", "90 3C 64 @20000 80 3C 00", "00 90 3C 64 81 9C 20 80 3C 00"},
      {"delta of exactly 128", "90 3C 64 @128 80 3C 00", "00 90 3C 64 81 00 80 3C 00"},
      {"nothing at all", "", ""},
      {"only stray bytes", "01 02 F7 03", ""},
  };
  for (const GroupCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(events(recorded(c.input))), shown(hex(c.events)));
  }
}

// A message longer than the collecting buffer goes out in packets: F0 and
// the first part, then F7 and the rest, ending with its own F7.
TEST(MidiFile, LongExclusiveIsSplitIntoPackets) {
  std::string input = "F0";
  Bytes body;
  for (int i = 0; i < SMFSYSEX + 44; i++) {
    char b[8];
    snprintf(b, sizeof b, " %02X", i & 0x7F);
    input += b;
    body.push_back((uint8_t)(i & 0x7F));
  }
  input += " F7";
  Bytes want = {0x00, 0xF0, 0x82, 0x00};  // 256 bytes
  want.insert(want.end(), body.begin(), body.begin() + SMFSYSEX);
  Bytes rest = {0x00, 0xF7, 45};
  want.insert(want.end(), rest.begin(), rest.end());
  want.insert(want.end(), body.begin() + SMFSYSEX, body.end());
  want.push_back(0xF7);
  EXPECT_EQ(shown(events(recorded(input))), shown(want));
}

}  // namespace
