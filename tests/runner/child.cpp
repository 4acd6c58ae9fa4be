// Running the interpreter for one case: a child in its own process group,
// fed and read through pipes by one poll loop so that no side can block the
// other, interrupted where the case says, and killed as a group when the
// case runs out of time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "transcript.h"

extern char **environ;

namespace tt {

namespace {

using Clock = std::chrono::steady_clock;

// a runaway loop that prints forever is stopped here rather than at the timeout
constexpr size_t outputLimit = 64u << 20;
// how long a stray process that inherited the pipes may keep them open
// after the interpreter itself has ended
constexpr auto lingerAfterExit = std::chrono::seconds(1);

void setVar(std::vector<std::string> &env, const std::string &name, const std::optional<std::string> &value) {
    std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string &e) { return e.rfind(prefix, 0) == 0; });
    if (value) env.push_back(prefix + *value);
}

std::vector<std::string> caseEnvironment(const Case &c, const std::string &dir) {
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) env.emplace_back(*e);
    setVar(env, "HOME", dir);
    setVar(env, "PWD", dir);
    setVar(env, "TAV_CONSOLE", "utf-8");
    setVar(env, "LC_ALL", "C.UTF-8");
    // the design's defaults whatever the caller's settings: Japanese reports,
    // source files judged by their content, the editor EDLIN
    setVar(env, "TAV_LANG", "ja");
    setVar(env, "TAV_SOURCE", std::nullopt);
    setVar(env, "VISUAL", std::nullopt);
    setVar(env, "EDITOR", std::nullopt);
    for (auto &s : c.env) setVar(env, s.name, s.value);
    return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
    std::vector<char *> v;
    for (auto &s : strings) v.push_back(s.data());
    v.push_back(nullptr);
    return v;
}

// the child side; only async-signal-safe calls between fork and exec
[[noreturn]] void execChild(int in, int out, int err, const char *dir, char *const argv[], char *const envp[]) {
    setpgid(0, 0);
    // the runner ignores SIGPIPE; an ignored signal would stay ignored across exec
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (chdir(dir) == 0) execve(argv[0], argv, envp);
    const char *why = strerror(errno);
    const char head[] = "tav_transcript: cannot start the interpreter: ";
    ssize_t ignored = write(2, head, sizeof head - 1);
    ignored = write(2, why, strlen(why));
    ignored = write(2, "\n", 1);
    (void)ignored;
    _exit(127);
}

struct Pipes {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
};

void closeFd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// the state of the parent side while the child runs
struct Session {
    int in, out, err;
    pid_t pid;
    const Case &c;
    RunResult &r;
    size_t sent = 0;
    size_t limit = 0;        // input that may be written before the next interrupt
    size_t next = 0;         // the next interrupt of the case
    bool signalled = false;  // its SIGINT has gone and its prompt is awaited
    size_t awaited = 0;      // prompts to be seen before more input goes
    size_t own = 0;          // interrupts that brought a prompt of their own
    size_t prompts = 0;      // prompts seen on stdout so far
    size_t scanned = 0;      // where the search for the next prompt resumes
    bool taken = false;      // the interpreter has read the input before the next interrupt
    Clock::time_point takenAt{};
};

// reads what is there; false once the output grew past the limit
bool drain(int &fd, std::string &into) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, size_t(n));
            if (into.size() > outputLimit) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        closeFd(fd);  // end of file or a read error
        return true;
    }
}

// writes up to the next interrupt; input held back for a later interrupt
// keeps the pipe open
void feed(Session &s) {
    while (s.sent < s.limit) {
        ssize_t n = write(s.in, s.c.input.data() + s.sent, s.limit - s.sent);
        if (n > 0) {
            s.sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        closeFd(s.in);  // EPIPE: the interpreter closed its input
        return;
    }
    if (s.next == s.c.interrupts.size()) closeFd(s.in);
}

// a prompt may arrive split over two reads, so the last bytes are searched again
void countPrompts(Session &s) {
    const std::string &out = s.r.out;
    for (size_t at; (at = out.find(promptBytes, s.scanned)) != std::string::npos;) {
        s.prompts++;
        s.scanned = at + promptBytes.size();
    }
    if (out.size() >= promptBytes.size()) s.scanned = std::max(s.scanned, out.size() - promptBytes.size() + 1);
}

// bytes in the input pipe the interpreter has not read yet
int unread(int fd) {
    int n = 0;
    return fd >= 0 && ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// the prompts there are once the interpreter has taken every line written
// before a, counting those brought by earlier interrupts
size_t linePrompts(const Session &s, const InterruptAt &a) { return a.linesBefore + s.own + 1; }

// Both kinds wait until the interpreter has read what was written before
// them: a half-typed line still in the pipe would be read after the
// interrupt as the start of the next line, and a delay counted from the
// write would include the interpreter's start-up. Waiting for a line also
// means its prompt is out.
bool due(Session &s, const InterruptAt &a) {
    if (!s.taken) {
        if (unread(s.in) > 0) return false;
        s.taken = true;
        s.takenAt = Clock::now();
    }
    if (a.delayMs >= 0) return Clock::now() >= s.takenAt + std::chrono::milliseconds(a.delayMs);
    return s.prompts >= linePrompts(s, a);
}

// A timed interrupt may find the evaluation still running: then no prompt
// of the line came, and the one the interrupt brings stands for it.
void sendInterrupt(Session &s, const InterruptAt &a) {
    bool busy = s.prompts < linePrompts(s, a);
    if (!busy) s.own++;
    s.awaited = linePrompts(s, a);
    kill(s.pid, SIGINT);
    s.r.caughtEvaluation.push_back(busy);
    s.signalled = true;
}

// the interrupts of the case in turn: write the input before one, wait for
// its moment, signal, and write nothing more until its prompt came; false
// when an output overflowed
bool advance(Session &s) {
    countPrompts(s);
    const auto &list = s.c.interrupts;
    while (s.next < list.size()) {
        const InterruptAt &a = list[s.next];
        if (!s.signalled) {
            if (s.sent < a.offset || !due(s, a)) return true;
            // the latest output decides whether the interpreter is busy
            if (s.out >= 0 && !drain(s.out, s.r.out)) return false;
            countPrompts(s);
            sendInterrupt(s, a);
        }
        if (s.prompts < s.awaited) return true;
        s.signalled = false;
        s.taken = false;
        s.next++;
        s.limit = s.next < list.size() ? list[s.next].offset : s.c.input.size();
        if (s.in >= 0) feed(s);
    }
    return true;
}

// the interrupt the run waits for, if any
const InterruptAt *pending(const Session &s) {
    if (s.next == s.c.interrupts.size() || s.sent < s.c.interrupts[s.next].offset) return nullptr;
    return &s.c.interrupts[s.next];
}

void noteStatus(RunResult &r, int status) {
    r.exited = WIFEXITED(status);
    if (r.exited) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

int msUntil(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

// one wait for the pipes; returns false when an output overflowed
bool pollOnce(Session &s, int waitMs) {
    pollfd fds[3];
    nfds_t n = 0;
    if (s.in >= 0 && s.sent < s.limit) fds[n++] = {s.in, POLLOUT, 0};
    if (s.out >= 0) fds[n++] = {s.out, POLLIN, 0};
    if (s.err >= 0) fds[n++] = {s.err, POLLIN, 0};
    int ready = poll(n ? fds : nullptr, n, waitMs);
    if (ready <= 0) return true;
    for (nfds_t i = 0; i < n; i++) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == s.in) feed(s);
        else if (fds[i].fd == s.out && !drain(s.out, s.r.out)) return false;
        else if (fds[i].fd == s.err && !drain(s.err, s.r.err)) return false;
    }
    return true;
}

// Data wakes the poll; a clock is needed for a timed interrupt, for the
// interpreter's reading of the input pipe (which wakes nothing), and for an
// exit while a stray process still holds the pipes.
int pollWait(const Session &s, bool outputsOpen, Clock::time_point deadline) {
    int ms = std::min(msUntil(deadline), outputsOpen ? 100 : 5);
    const InterruptAt *a = pending(s);
    if (!a || s.signalled) return ms;
    if (!s.taken) return std::min(ms, 5);
    if (a->delayMs < 0) return ms;  // the prompt wakes the poll
    return std::min(ms, msUntil(s.takenAt + std::chrono::milliseconds(a->delayMs)));
}

void loop(Session &s, pid_t pid, Clock::time_point deadline) {
    bool reaped = false;
    Clock::time_point reapedAt;
    for (;;) {
        int status = 0;
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            reapedAt = Clock::now();
            noteStatus(s.r, status);
        }
        bool outputsOpen = s.out >= 0 || s.err >= 0;
        if (reaped && (!outputsOpen || Clock::now() >= reapedAt + lingerAfterExit)) break;
        if (Clock::now() >= deadline) {
            s.r.timedOut = true;
            if (const InterruptAt *a = pending(s)) {
                s.r.stalledLine = a->line;
                s.r.stalledSignalled = s.signalled;
            }
            break;
        }
        // no signal to a process already reaped: its pid may be reused
        if (!reaped && !advance(s)) {
            s.r.overflow = true;
            break;
        }
        if (!pollOnce(s, pollWait(s, outputsOpen, deadline))) {
            s.r.overflow = true;
            break;
        }
    }
    kill(-pid, SIGKILL);  // the timed-out interpreter, or what it left running
    int status = 0;
    if (!reaped && waitpid(pid, &status, 0) == pid && !s.r.timedOut && !s.r.overflow) noteStatus(s.r, status);
}

}  // namespace

RunResult runCase(const std::string &tav, const Case &c, const std::string &dir) {
    RunResult r;
    std::vector<std::string> argStrings{tav};
    argStrings.insert(argStrings.end(), c.args.begin(), c.args.end());
    std::vector<std::string> envStrings = caseEnvironment(c, dir);
    std::vector<char *> argv = pointers(argStrings), envp = pointers(envStrings);

    Pipes p;
    if (pipe2(p.in, O_CLOEXEC) < 0 || pipe2(p.out, O_CLOEXEC) < 0 || pipe2(p.err, O_CLOEXEC) < 0) {
        r.err = std::string("tav_transcript: pipe: ") + strerror(errno);
        return r;
    }
    auto deadline = Clock::now() + std::chrono::seconds(c.timeout);
    pid_t pid = fork();
    if (pid == 0) execChild(p.in[0], p.out[1], p.err[1], dir.c_str(), argv.data(), envp.data());
    closeFd(p.in[0]);
    closeFd(p.out[1]);
    closeFd(p.err[1]);
    if (pid < 0) {
        r.err = std::string("tav_transcript: fork: ") + strerror(errno);
        closeFd(p.in[1]);
        closeFd(p.out[0]);
        closeFd(p.err[0]);
        return r;
    }
    setpgid(pid, pid);  // also here, so the group exists before any kill
    for (int fd : {p.in[1], p.out[0], p.err[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    Session s{p.in[1], p.out[0], p.err[0], pid, c, r};
    s.limit = c.interrupts.empty() ? c.input.size() : c.interrupts[0].offset;
    feed(s);
    loop(s, pid, deadline);
    r.unsentInput = c.input.size() - s.sent;
    r.heldBack = s.next < c.interrupts.size();
    closeFd(s.in);
    closeFd(s.out);
    closeFd(s.err);
    return r;
}

}  // namespace tt
