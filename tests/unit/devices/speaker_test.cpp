// beep through the speaker, recorded by SDL's disk audio driver: each tone
// is cut out of the recording and measured with sox (its length, and the
// peak of its spectrum for the pitch). sox must be installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "devices/sdl.h"
#include "devices/speaker.h"
#include "lisp.h"
#include "scratch.h"

namespace {

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// the settings before any test changed them
const uint16_t Startlen = Beeplen, Startpitch = Beeppitch;

struct Tone {
  size_t start, count;  // in samples
};

std::string command(const std::string &cmd, int *status) {
  std::string out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

const char *const Soxraw = "sox -t raw -r 44100 -e signed-integer -b 16 -c 1 ";

// sox's length of a raw recording in seconds, and the frequency of the
// strongest bin of its spectrum
void measure(const std::string &path, double *length, double *pitch) {
  int status;
  std::string stat = command(Soxraw + path + " -n stat", &status);
  ASSERT_EQ(status, 0) << stat;
  size_t at = stat.find("Length (seconds):");
  ASSERT_NE(at, std::string::npos) << stat;
  *length = atof(stat.c_str() + at + 17);
  std::string freq = command(Soxraw + path + " -n stat -freq", &status);
  ASSERT_EQ(status, 0);
  double best = -1;
  *pitch = 0;
  const char *p = freq.c_str();
  while (*p) {
    double f, power;
    if (sscanf(p, "%lf %lf", &f, &power) == 2 && power > best) {
      best = power;
      *pitch = f;
    }
    const char *nl = strchr(p, '\n');
    if (!nl) break;
    p = nl + 1;
  }
}

class Speaker : public tavlisp::LispTest {
 protected:
  std::string dir, file;
  void SetUp() override {
    tavlisp::LispTest::SetUp();
    dir = tavtest::tempdir("tavbeep");
    ASSERT_FALSE(dir.empty());
    file = dir + "/audio.raw";
    spkend();
    Beeplen = Startlen;
    Beeppitch = Startpitch;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    int status;
    command("sox --version", &status);
    ASSERT_EQ(status, 0) << "sox is needed to measure the tones";
  }
  void TearDown() override {
    spkend();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::string cmd = "rm -rf " + dir;
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    Intflag = 0;
    tavlisp::LispTest::TearDown();
  }
  // the recording's samples; the device is closed first so it is complete
  std::vector<int16_t> recording() {
    spkend();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
  // runs of sound parted by at least 50 ms of silence
  static std::vector<Tone> tones(const std::vector<int16_t> &s) {
    std::vector<Tone> out;
    const size_t gap = SPKRATE / 20;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == 0) {
        ++i;
        continue;
      }
      size_t start = i, last = i;
      for (; i < s.size() && i - last < gap; ++i)
        if (s[i] != 0) last = i;
      out.push_back({start, last - start + 1});
    }
    return out;
  }
  void cut(const std::vector<int16_t> &s, const Tone &t, const std::string &path) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(s.data() + t.start),
              static_cast<std::streamsize>(t.count * 2));
  }
};

TEST_F(Speaker, BeepsAtThePitchForTheLength) {
  struct Case {
    const char *form, *result;
    double length, pitch;
  } cases[] = {
      {"(beep 300 880)", "880", 0.3, 880},
      {"(beep)", "880", 0.3, 880},  // the last settings again
      {"(beep 200)", "880", 0.2, 880},
      {"(beep 'a 440)", "440", 0.2, 440},  // only numbers change a setting
      {"(beep 150 \"1000\")", "440", 0.15, 440},
      {"(beep 250 1500)", "1500", 0.25, 1500},
      {"(beep 200 3001)", "3001", 0.2, 3001},
  };
  for (const Case &c : cases) {
    double t0 = seconds();
    EXPECT_EQ(run(c.form), c.result) << c.form;
    EXPECT_GE(seconds() - t0, c.length) << c.form << " returns after the length";
    run("(delay \"0.15\")");
  }
  std::vector<int16_t> s = recording();
  std::vector<Tone> got = tones(s);
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(cases[k].form);
    std::string part = dir + "/tone.raw";
    cut(s, got[k], part);
    double length = 0, pitch = 0;
    measure(part, &length, &pitch);
    EXPECT_NEAR(length, cases[k].length, 0.002);
    EXPECT_NEAR(pitch, cases[k].pitch, cases[k].pitch * 0.015);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(Speaker, TheFirstBeepIsFourHundredHertzForASecond) {
  EXPECT_EQ(Startlen, 1000);
  EXPECT_EQ(Startpitch, 400);
  EXPECT_EQ(run("(beep)"), "400");
  std::vector<int16_t> s = recording();
  std::vector<Tone> got = tones(s);
  ASSERT_EQ(got.size(), 1u);
  cut(s, got[0], dir + "/tone.raw");
  double length = 0, pitch = 0;
  measure(dir + "/tone.raw", &length, &pitch);
  EXPECT_NEAR(length, 1.0, 0.002);
  EXPECT_NEAR(pitch, 400, 12);
}

TEST_F(Speaker, AnInterruptCutsTheBeepShort) {
  std::thread r([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Intflag = 1;
  });
  double t0 = seconds();
  EXPECT_THROW(run("(beep 20000 600)"), Interrupt);
  r.join();
  EXPECT_LT(seconds() - t0, 3.0);
  Intflag = 0;
  run("(delay \"0.2\")");
  std::vector<Tone> got = tones(recording());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_LT(got[0].count, static_cast<size_t>(SPKRATE) * 3) << "the tone stopped with the wait";
}

TEST_F(Speaker, WithoutAnAudioDeviceTheBeepStillTakesItsTime) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  double t0 = seconds();
  EXPECT_EQ(run("(beep 300 700)"), "700");
  double waited = seconds() - t0;
  EXPECT_GE(waited, 0.3);
  EXPECT_LT(waited, 2.5);
  EXPECT_FALSE(spkon(440, 10));
}

}  // namespace

namespace {

TEST_F(Speaker, SoundsAgainAfterSDLWasShutDown) {
  EXPECT_EQ(run("(beep 100 500)"), "500");
  Sdl.Quit();  // what closing the screen may do
  std::remove(file.c_str());
  EXPECT_EQ(run("(beep 120 500)"), "500");
  std::vector<Tone> got = tones(recording());
  ASSERT_EQ(got.size(), 1u) << "the device was opened again";
  EXPECT_EQ(got[0].count, static_cast<size_t>(SPKRATE) * 120 / 1000);
}

}  // namespace
