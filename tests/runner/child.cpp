// Running the interpreter for one case: a child in its own process group,
// fed and read through pipes by one poll loop so that no side can block the
// other, and killed as a group when the case runs out of time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
    const std::string &input;
    size_t sent = 0;
    RunResult &r;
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

void feed(Session &s) {
    while (s.sent < s.input.size()) {
        ssize_t n = write(s.in, s.input.data() + s.sent, s.input.size() - s.sent);
        if (n > 0) {
            s.sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        break;  // EPIPE: the interpreter closed its input
    }
    s.r.unsentInput = s.input.size() - s.sent;
    closeFd(s.in);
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
    if (s.in >= 0) fds[n++] = {s.in, POLLOUT, 0};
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
            break;
        }
        // with the outputs open, poll wakes on data; the short wait only
        // notices an exit while a stray process still holds the pipes
        int waitMs = std::min(msUntil(deadline), outputsOpen ? 100 : 5);
        if (!pollOnce(s, waitMs)) {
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

    Session s{p.in[1], p.out[0], p.err[0], c.input, 0, r};
    if (c.input.empty()) closeFd(s.in);
    else feed(s);
    loop(s, pid, deadline);
    closeFd(s.in);
    closeFd(s.out);
    closeFd(s.err);
    return r;
}

}  // namespace tt
