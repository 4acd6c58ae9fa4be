// mpu.cpp - the MIDI interface on Linux. TAV_MIDI names where data bytes
// go, written one at a time as they are sent: a raw MIDI device node
// (/dev/snd/midiC*D*), a FIFO or a file. TAV_MIDI_FILE names a Standard MIDI
// File recording the same bytes with their clock times, written at shutdown.
//
// Nothing here may hang the interpreter: the output is opened without
// blocking (a FIFO without a reader fails at once), a byte the output can't
// take yet keeps the interface busy, and an output that stays busy for
// MPUSTALLMS is given up.
#include "devices/mpu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/files.h"
#include "core/filesave.h"
#include "core/report.h"
#include "devices/clock.h"
#include "devices/smf.h"

namespace {

enum { MPUPATH = 4096, MPUSTALLMS = 1000 };

enum Output { UNUSED, OPEN, NONE };  // NONE: nothing connected, bytes dropped

struct Interface {
  bool started;      // the environment has been read
  Output out;
  int fd;
  char outpath[MPUPATH];
  char filepath[MPUPATH];  // empty: no recording
  bool pending;      // a byte the output could not take yet
  uint8_t held;
  int64_t heldsince; // monotonic ms
  bool ack;          // an acknowledge waits on the data port
  bool recording;
  SmfRecord rec;
};

Interface mpu;

int64_t monoms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void copyenv(const char *name, char *buf) {
  const char *v = getenv(name);
  snprintf(buf, MPUPATH, "%s", v ? v : "");
}

void start() {
  if (mpu.started) return;
  mpu.started = true;
  mpu.fd = -1;
  copyenv("TAV_MIDI", mpu.outpath);
  copyenv("TAV_MIDI_FILE", mpu.filepath);
  mpu.out = mpu.outpath[0] ? UNUSED : NONE;
  if (mpu.filepath[0]) {
    FILE *scratch = tmpfile();
    if (!scratch)
      errshow("midsend", "ＭＩＤＩファイルが作れない", "can't record MIDI file");
    smfstart(&mpu.rec, scratch);
    mpu.recording = scratch != nullptr;
  }
}

void openout() {
  // a device node or FIFO is opened as it is; anything else is a file,
  // created or emptied
  struct stat st;
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
  if (stat(mpu.outpath, &st) != 0 || S_ISREG(st.st_mode)) flags |= O_CREAT | O_TRUNC;
  mpu.fd = open(mpu.outpath, flags, 0666);
  if (mpu.fd >= 0) {
    mpu.out = OPEN;
    return;
  }
  mpu.out = NONE;
  errshow("midsend", "ＭＩＤＩ出力が開けない", "can't open MIDI output");
}

void dropout() {
  if (mpu.fd >= 0) close(mpu.fd);
  mpu.fd = -1;
  mpu.out = NONE;
  mpu.pending = false;
}

// One byte to the output: 1 taken, 0 not yet (try again), -1 the output
// failed. A FIFO whose reader has gone raises SIGPIPE: it is held back
// during the write and taken off again, leaving only EPIPE.
int writeone(uint8_t b) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n;
  do n = write(mpu.fd, &b, 1);
  while (n < 0 && errno == EINTR);
  int err = errno;
  if (n < 0 && err == EPIPE) {
    timespec zero = {0, 0};
    while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (n == 1) return 1;
  if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) return 0;
  return -1;
}

void failed() {
  dropout();
  errshow("midsend", "ＭＩＤＩ出力に書けない", "can't write MIDI output");
}

// the held byte, once more
void retry() {
  int r = writeone(mpu.held);
  if (r > 0) {
    mpu.pending = false;
    return;
  }
  if (r < 0) {
    failed();
    return;
  }
  if (monoms() - mpu.heldsince >= MPUSTALLMS) {
    dropout();
    errshow("midsend", "ＭＩＤＩ出力が応答しない", "MIDI output not answering");
  }
}

void send(uint8_t d) {
  if (mpu.out == UNUSED) openout();
  if (mpu.out != OPEN) return;
  if (mpu.pending) retry();
  if (mpu.out != OPEN || mpu.pending) return;  // written while busy: lost, as on the wire
  int r = writeone(d);
  if (r < 0) {
    failed();
  } else if (r == 0) {
    mpu.pending = true;
    mpu.held = d;
    mpu.heldsince = monoms();
  }
}

enum Saved { SAVED, NOTOPENED, NOTWRITTEN };

bool smfout(FILE *f, void *rec) { return smfwrite(static_cast<SmfRecord *>(rec), f); }

// A file is written whole beside itself and then put in its place, so a
// write that fails (a full disk, a file-size limit) leaves the old
// recording as it was, never one cut short.
Saved smfsave(const char *path) {
  switch (filesave(path, O_TRUNC, smfout, &mpu.rec)) {
    case SAVEDONE: return SAVED;
    case SAVENOTOPENED: return NOTOPENED;
    default: return NOTWRITTEN;
  }
}

}  // namespace

uint8_t mpustatus() {
  start();
  if (mpu.pending) retry();
  uint8_t s = 0;
  if (mpu.pending) s |= MPUBUSY;
  if (!mpu.ack) s |= MPUEMPTY;
  return s;
}

void mpucommand(uint8_t) {
  start();
  mpu.ack = true;
}

uint8_t mpuread() {
  start();
  if (!mpu.ack) return 0xFF;
  mpu.ack = false;
  return MPUACK;
}

void mpuwrite(uint8_t d) {
  start();
  if (mpu.recording) smfbyte(&mpu.rec, d, timticks() < 0 ? 0 : timticks());
  send(d);
}

void mpuend() {
  start();
  if (mpu.fd >= 0) {
    // what the output could not take yet gets one last chance
    if (mpu.pending) writeone(mpu.held);
    close(mpu.fd);
  }
  if (mpu.filepath[0]) {
    Saved saved = smfsave(mpu.filepath);
    if (saved == NOTOPENED)
      errshow("midfree", "ＭＩＤＩファイルが開けない", "can't open MIDI file");
    else if (saved == NOTWRITTEN)
      errshow("midfree", "ＭＩＤＩファイルが書けない", "can't write MIDI file");
  }
  smfclose(&mpu.rec);
  mpu = Interface{};
}
