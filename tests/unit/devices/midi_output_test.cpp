// midi_output_test.cpp - what reaches the MIDI output and the recording:
// the exact bytes written to the TAV_MIDI file for each mode, the trace
// lines on the error stream, queues interleaved by midiplay with their rests
// timed on the clock, FIFOs with and without a reader, outputs that fail or
// stop taking bytes, and the Standard MIDI File TAV_MIDI_FILE names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/midi.h"
#include "lisp.h"
#include "scratch.h"

namespace {

using tavlisp::LispTest;

std::string hexof(const std::string &bytes) {
  std::string s;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%s%02X", s.empty() ? "" : " ", c);
    s += buf;
  }
  return s;
}

bool slurp(const std::string &path, std::string *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  for (int c; (c = getc(f)) != EOF;) out->push_back((char)c);
  fclose(f);
  return true;
}

// One event of a recorded track: its time in ticks from the start and its
// bytes (length bytes of F0 and F7 events left out).
struct Event {
  int32_t tick;
  std::string bytes;
};

int32_t number(const std::string &t, size_t *at) {
  int32_t v = 0;
  while (*at < t.size()) {
    unsigned char c = (unsigned char)t[(*at)++];
    v = (v << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return v;
}

// The events of a format 0 file with one track; the header, the tempo and
// the end of the track are checked on the way.
std::vector<Event> track(const std::string &file) {
  std::vector<Event> out;
  const std::string head("MThd\0\0\0\x06\0\0\0\x01\0\x14MTrk", 18);
  if (file.size() < 22 || file.compare(0, 18, head) != 0) {
    ADD_FAILURE() << "not a format 0 file of 20 ticks a quarter: " << hexof(file);
    return out;
  }
  size_t len = (size_t)((unsigned char)file[18]) << 24 | (unsigned char)file[19] << 16 |
               (unsigned char)file[20] << 8 | (unsigned char)file[21];
  EXPECT_EQ(len, file.size() - 22);
  std::string t = file.substr(22);
  EXPECT_EQ(hexof(t.substr(0, 7)), "00 FF 51 03 0F 42 40") << "tempo: one second a quarter";
  EXPECT_EQ(hexof(t.substr(t.size() >= 4 ? t.size() - 4 : 0)), "00 FF 2F 00");
  size_t at = 7;
  int32_t tick = 0;
  while (at + 4 < t.size()) {
    tick += number(t, &at);
    unsigned char s = (unsigned char)t[at];
    size_t n;
    std::string bytes;
    if (s == 0xF0 || s == 0xF7) {
      at++;
      n = (size_t)number(t, &at);
      bytes = std::string(1, (char)s) + t.substr(at, n);
    } else {
      n = ((s >> 4) == 0xC || (s >> 4) == 0xD) ? 2 : 3;
      bytes = t.substr(at, n);
    }
    at += n;
    out.push_back({tick, hexof(bytes)});
  }
  return out;
}

class MidiOutput : public LispTest {
 public:
  std::string dir;

  void SetUp() override {
    dir = tavtest::tempdir("tavmidi");
    ASSERT_FALSE(dir.empty());
    unsetenv("TAV_MIDI");
    unsetenv("TAV_MIDI_FILE");
    LispTest::SetUp();
    ASSERT_EQ(midarea(4), 0);
  }
  void TearDown() override {
    midfree();
    unsetenv("TAV_MIDI");
    unsetenv("TAV_MIDI_FILE");
    LispTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::string path(const char *name) { return dir + "/" + name; }
  // shutdown and start-up again, the outputs named anew (nullptr: none)
  void restart(const char *out, const char *file) {
    midfree();
    if (out) setenv("TAV_MIDI", path(out).c_str(), 1);
    else unsetenv("TAV_MIDI");
    if (file) setenv("TAV_MIDI_FILE", path(file).c_str(), 1);
    else unsetenv("TAV_MIDI_FILE");
    ASSERT_EQ(midarea(4), 0);
    seen = errors().size();
  }
  // what was written on the error stream since the last restart
  std::string trace() { return errors().substr(seen); }
  double seconds(const char *program) {
    auto t0 = std::chrono::steady_clock::now();
    last = run(program);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::string last;
  size_t seen = 0;
};

struct OutCase {
  const char *program, *result;
  const char *bytes;  // the TAV_MIDI file in hex; nullptr: never created
  const char *trace;
};

TEST_F(MidiOutput, BytesAndTraceOfEachMode) {
  const OutCase cases[] = {
      {"(midiq 0 \"90:3C:64:\" 1)", "0", "90 3C 64", "\"90:3C:64:\"\n"},
      {"(midiq 0 \"90:3C:64:\" 0)", "0", "90 3C 64", ""},
      {"(midiq 0 \"90:3C:64:\" 7)", "0", "90 3C 64", "\"90:3C:64:\"\n"},
      // commands are answered by the interface and go no further
      {"(midiq 0 \"3F*90:3C:64:FF*\" 1)", "0", "90 3C 64", "\"3F*90:3C:64:FF*\"\n"},
      {"(midiq 0 \"3F*\" 1)", "0", nullptr, "\"3F*\"\n"},
      // other types are only traced
      {"(midiq 0 \"41x42:43.\" 1)", "0", "42", "\"41x42:43.\"\n"},
      // a trace line per call: a rest ends it, the call after the rest
      // takes the rest of the queue
      {"(midiq 0 \"90:3C:64:01-80:3C:00:\" 2)", "0", "90 3C 64 80 3C 00",
       "\"90:3C:64:01-\"\n\"80:3C:00:\"\n"},
      {"(midiq 0 \"90:00-00-80:\" 1)", "0", "90 80", "\"90:00-\"\n\"00-\"\n\"80:\"\n"},
      // the design's case of a final rest: the empty call after it
      {"(midiq 0 \"90:01-\" 1)", "0", "90", "\"90:01-\"\n\"\"\n"},
      {"(midiq 0 \"\" 1)", "0", nullptr, "\"\"\n"},
      // negative modes trace and send nothing
      {"(midiq 0 \"90:3C:64:FF*\" -1)", "0", nullptr, "\"90:3C:64:FF*\"\n"},
      {"(midiq 0 \"90:01-80:\" -3)", "0", nullptr, "\"90:01-\"\n\"80:\"\n"},
      // the mode is read as 16 bits: 65535 is -1
      {"(midiq 0 \"90:\" 65535)", "0", nullptr, "\"90:\"\n"},
      {"(midiq 0 \"90:\" 65536)", "0", "90", ""},
      // queued first, played later by midiq or midiplay
      {"(midiq 0 \"90:3C:\") (midiq 0 \"64:\" 1)", "0", "90 3C 64", "\"90:3C:64:\"\n"},
      {"(midiq 0 \"90:3C:64:\") (midiq 1 \"91:40:64:\") (midiplay nil 1)", "0",
       "90 3C 64 91 40 64", "\"90:3C:64:\"\n\"91:40:64:\"\n"},
      {"(midiq 2 \"92:\") (midiq 0 \"90:\") (midiplay)", "0", "90 92", ""},
      {"(midiq 0 \"90:\") (midiq 1 \"91:\") (midiplay 1 -1)", "0", nullptr,
       "\"90:\"\n\"91:\"\n"},
      // every byte value goes out as it is
      {"(midiq 0 \"00:7F:80:F0:F7:FE:FF:\" 0)", "0", "00 7F 80 F0 F7 FE FF", ""},
  };
  for (const OutCase &c : cases) {
    SCOPED_TRACE(c.program);
    restart("raw", nullptr);
    EXPECT_EQ(run(c.program), c.result);
    EXPECT_EQ(trace(), c.trace);
    midfree();  // closes the output
    std::string got;
    bool there = slurp(path("raw"), &got);
    EXPECT_EQ(there, c.bytes != nullptr) << hexof(got);
    if (c.bytes) {
      EXPECT_EQ(hexof(got), c.bytes);
    }
    std::filesystem::remove(path("raw"));
    ASSERT_EQ(midarea(4), 0);
  }
}

TEST_F(MidiOutput, AFileIsEmptiedWhenOpened) {
  FILE *f = fopen(path("raw").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("old bytes", f);
  fclose(f);
  restart("raw", nullptr);
  EXPECT_EQ(run("(midiq 0 \"90:\" 0) (midiq 0 \"91:\" 0)"), "0");
  midfree();
  std::string got;
  ASSERT_TRUE(slurp(path("raw"), &got));
  EXPECT_EQ(hexof(got), "90 91");
  ASSERT_EQ(midarea(4), 0);
}

// Three voices, each resting in its own time: the bytes come out in the
// order of the rests' ends, at times (recorded in 50 ms ticks) no earlier
// than the rests and not much later.
TEST_F(MidiOutput, QueuesInterleavedWithRestsOnTheClock) {
  restart("raw", "rec.mid");
  double s = seconds(
      "(midiq 0 \"90:3C:64:04-80:3C:00:\") (midiq 1 \"91:40:64:02-81:40:00:\")"
      "(midiq 2 \"92:43:64:06-82:43:00:01-\") (midiplay)");
  EXPECT_EQ(last, "0");
  EXPECT_GE(s, 0.55);
  EXPECT_LT(s, 3.0);
  midfree();
  std::string raw, rec;
  ASSERT_TRUE(slurp(path("raw"), &raw));
  EXPECT_EQ(hexof(raw), "90 3C 64 91 40 64 92 43 64 81 40 00 80 3C 00 82 43 00");
  ASSERT_TRUE(slurp(path("rec.mid"), &rec));
  std::vector<Event> ev = track(rec);
  ASSERT_EQ(ev.size(), 6u) << hexof(rec);
  const char *order[] = {"90 3C 64", "91 40 64", "92 43 64", "81 40 00", "80 3C 00", "82 43 00"};
  for (size_t i = 0; i < 6; i++) EXPECT_EQ(ev[i].bytes, order[i]);
  EXPECT_LE(ev[2].tick, 1) << "the three notes start together";
  // rests of 2, 4 and 6 tenths of a second: 4, 8 and 12 ticks, within 1 s
  const int32_t rest[] = {4, 8, 12};
  for (int i = 0; i < 3; i++) {
    EXPECT_GE(ev[3 + i].tick - ev[0].tick, rest[i]);
    EXPECT_LE(ev[3 + i].tick - ev[0].tick, rest[i] + 20);
  }
  ASSERT_EQ(midarea(4), 0);
}

TEST_F(MidiOutput, InterleavedTraceOfANegativeMode) {
  restart("raw", nullptr);
  double s = seconds("(midiq 0 \"90:01-80:\") (midiq 1 \"91:03-81:02-\") (midiplay nil -1)");
  EXPECT_EQ(last, "0");
  EXPECT_EQ(trace(), "\"90:01-\"\n\"91:03-\"\n\"80:\"\n\"81:02-\"\n");
  EXPECT_GE(s, 0.25);
  midfree();
  EXPECT_FALSE(std::filesystem::exists(path("raw")));
  ASSERT_EQ(midarea(4), 0);
}

// The design's example, with rests a tenth as long: the rest is timed even
// though nothing is sent.
TEST_F(MidiOutput, ANegativeModeStillTimesRests) {
  restart("raw", nullptr);
  run("(midiinter \"0.01\")");
  double s = seconds("(midiq 0 \"0A-\" -1)");
  EXPECT_EQ(last, "0");
  EXPECT_EQ(trace(), "\"0A-\"\n\"\"\n");
  EXPECT_GE(s, 0.09);
  EXPECT_LT(s, 2.0);
}

TEST_F(MidiOutput, NothingConnectedKeepsTheTiming) {
  restart(nullptr, nullptr);
  double s = seconds("(midiq 0 \"90:03-80:\" 1)");
  EXPECT_EQ(last, "0");
  EXPECT_EQ(trace(), "\"90:03-\"\n\"80:\"\n");
  EXPECT_GE(s, 0.25);
}

struct BadCase {
  const char *name;
  std::string out;  // TAV_MIDI
  const char *report;
};

// An output that can't be opened (a FIFO without a reader among them) is
// reported once; then bytes are dropped and everything else goes on.
TEST_F(MidiOutput, AnOutputThatCantBeOpened) {
  // were /dev/full missing, the output would be created there as a file
  struct stat full;
  ASSERT_TRUE(stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode))
      << "/dev/full is not a character device on this machine; this test needs it";
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
  const BadCase cases[] = {
      {"no such directory", path("none/raw"), "\n<<midsend() can't open MIDI output>>\n"},
      {"a directory", path("sub"), "\n<<midsend() can't open MIDI output>>\n"},
      {"a FIFO nobody reads", path("fifo"), "\n<<midsend() can't open MIDI output>>\n"},
      {"a device that takes nothing", "/dev/full", "\n<<midsend() can't write MIDI output>>\n"},
  };
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.name);
    midfree();
    setenv("TAV_MIDI", c.out.c_str(), 1);
    ASSERT_EQ(midarea(4), 0);
    seen = errors().size();
    double s = seconds("(midiq 0 \"90:3C:64:\" 0) (midiq 1 \"91:01-81:\" 0)");
    EXPECT_EQ(last, "0");
    EXPECT_EQ(trace(), c.report);
    EXPECT_GE(s, 0.05);
    EXPECT_LT(s, 2.0);
  }
  EXPECT_FALSE(std::filesystem::exists(path("none")));
}

// A FIFO with a reader gets the bytes; when the reader goes, the next write
// fails (without the signal that would end the process) and is reported.
TEST_F(MidiOutput, AFifoWithAReader) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  restart("fifo", nullptr);
  EXPECT_EQ(run("(midiq 0 \"90:3C:64:3F*80:3C:00:\" 0)"), "0");
  char buf[16];
  ssize_t n = read(reader, buf, sizeof buf);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(hexof(std::string(buf, 6)), "90 3C 64 80 3C 00");
  close(reader);
  EXPECT_EQ(run("(midiq 0 \"90:3C:64:\" 0) (midiq 0 \"91:\" 0)"), "0");
  EXPECT_EQ(trace(), "\n<<midsend() can't write MIDI output>>\n");
}

// A reader that takes nothing: once the FIFO is full the interface stays
// busy, and after a bounded wait the output is given up, reported once.
TEST_F(MidiOutput, AnOutputThatStopsTakingBytes) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  restart("fifo", nullptr);
  std::string g64;
  for (int i = 0; i < 64; i++) g64 += "00:";
  run(("(setq g \"" + g64 + "\")").c_str());
  // a FIFO holds 64 KiB (1 MiB at the most); each round sends 128 bytes
  double s = seconds(
      "(setq i 0) (while (< i 9000) (midiq 0 (strcat g g) 0) (setq i (+ i 1))) i");
  EXPECT_EQ(last, "9000");
  EXPECT_EQ(trace(), "\n<<midsend() MIDI output not answering>>\n");
  EXPECT_LT(s, 20.0);
  close(reader);
}

TEST_F(MidiOutput, RecordedFileOfRunningStatusAndExclusive) {
  restart(nullptr, "rec.mid");
  EXPECT_EQ(run("(midiq 0 \"F0:7E:7F:09:01:F7:C0:05:90:3C:64:3E:64:02-3C:00:3E:00:FE*\" 0)"),
            "0");
  // a lone end of exclusive cancels the running status: 3C 00 is stray;
  // the exclusive left open is closed at shutdown
  EXPECT_EQ(run("(midiq 0 \"F7:3C:00:F0:41:\" 0)"), "0");
  EXPECT_EQ(trace(), "");
  midfree();
  std::string rec;
  ASSERT_TRUE(slurp(path("rec.mid"), &rec));
  std::vector<Event> ev = track(rec);
  ASSERT_EQ(ev.size(), 7u) << hexof(rec);
  const char *want[] = {"F0 7E 7F 09 01 F7", "C0 05", "90 3C 64", "90 3E 64",
                        "90 3C 00", "90 3E 00", "F0 41 F7"};
  for (size_t i = 0; i < 7; i++) EXPECT_EQ(ev[i].bytes, want[i]);
  EXPECT_EQ(ev[3].tick, 0);
  EXPECT_GE(ev[4].tick, 4);
  EXPECT_LE(ev[4].tick, 24);
  EXPECT_EQ(ev[5].tick, ev[4].tick);
  ASSERT_EQ(midarea(4), 0);
}

TEST_F(MidiOutput, TheRecordingIsWrittenAtShutdown) {
  restart(nullptr, "rec.mid");
  midfree();
  std::string rec;
  ASSERT_TRUE(slurp(path("rec.mid"), &rec));
  EXPECT_EQ(hexof(rec),
            "4D 54 68 64 00 00 00 06 00 00 00 01 00 14 4D 54 72 6B 00 00 00 0B "
            "00 FF 51 03 0F 42 40 00 FF 2F 00");
  // a negative mode records nothing either
  ASSERT_EQ(midarea(4), 0);
  run("(midiq 0 \"90:3C:64:\" -1)");
  midfree();
  std::string again;
  ASSERT_TRUE(slurp(path("rec.mid"), &again));
  EXPECT_EQ(again, rec);
  // a file that can't be written is reported at shutdown
  setenv("TAV_MIDI_FILE", path("none/rec.mid").c_str(), 1);
  ASSERT_EQ(midarea(4), 0);
  seen = errors().size();
  run("(midiq 0 \"90:3C:64:\" 0)");
  midfree();
  EXPECT_EQ(trace(), "\n<<midfree() can't open MIDI file>>\n");
  ASSERT_EQ(midarea(4), 0);
}

}  // namespace
