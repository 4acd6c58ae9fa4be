// tav_transcript <tav> <file.tt> [name-part]: runs the cases of a transcript
// against the interpreter; exit 0 all passed, 1 a case failed, 2 bad input.
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "transcript.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. Only a failed open returns false; an empty file gives
// empty text, which parseTranscript then rejects because it holds no case.
bool readWhole(const char *path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream body;
    body << in.rdbuf();
    text = body.str();
    return true;
}

std::string makeCaseDir() {
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so pattern itself
    // becomes the name to return; an empty result means failure, with errno left for runOne to
    // report.
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tav-tt-XXXXXX";
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

bool writeFiles(const tt::Case &c, const std::string &dir, std::string &why) {
    for (auto &f : c.files) {
        fs::path p = fs::path(dir) / f.path;
        std::error_code ec;
        // The error code is not looked at here: without its directory the file cannot be opened,
        // and the check after the flush reports that. Flushing also pushes out buffered bytes, so
        // a failed write is noticed before the case starts.
        fs::create_directories(p.parent_path(), ec);
        std::ofstream out(p, std::ios::binary);
        out << f.bytes;
        if (!out.flush()) {
            why = "cannot write " + f.path + " (line " + std::to_string(f.line) + ")";
            return false;
        }
    }
    return true;
}

// the devices of the case are character devices; otherwise why says which
bool devicesThere(const tt::Case &c, std::string &why) {
    for (const std::string &d : c.devices) {
        struct stat st;
        if (stat(d.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
            why = d + " is not a character device on this machine; the case needs it";
            return false;
        }
    }
    return true;
}

// one case from start to its ok or FAIL line
bool runOne(const std::string &tav, const std::string &file, const tt::Case &c) {
    std::string dir = makeCaseDir();
    std::string report;
    bool passed = false;
    // The first failing step supplies the report: a missing device is found before any file is
    // written, and the interpreter starts only when both checks passed.
    if (dir.empty()) {
        report = "  cannot create a temporary directory: " + std::string(std::strerror(errno)) + "\n";
    } else if (std::string why; !devicesThere(c, why) || !writeFiles(c, dir, why)) {
        report = "  " + why + "\n";
    } else {
        tt::RunResult r = tt::runCase(tav, c, dir);
        passed = tt::checkCase(c, r, dir, report);
    }
    if (passed) {
        std::printf("ok %s\n", c.name.c_str());
        std::error_code ec;
        fs::remove_all(dir, ec);
    } else {
        std::printf("FAIL %s (%s:%d)\n%s", c.name.c_str(), file.c_str(), c.line, report.c_str());
        if (!dir.empty()) std::printf("  kept: %s\n", dir.c_str());
    }
    // Output to a pipe or file is buffered; the flush shows this result before the next case
    // starts.
    std::fflush(stdout);
    return passed;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tav_transcript <path-to-tav> <file.tt> [part-of-case-name]\n");
        return 2;
    }
    char tav[PATH_MAX];
    // The child changes to the case directory before execve, so a relative path such as build/tav
    // would be looked up there; realpath makes it absolute first.
    if (!realpath(argv[1], tav) || access(tav, X_OK) != 0) {
        std::fprintf(stderr, "tav_transcript: cannot run %s\n", argv[1]);
        return 2;
    }
    std::string text;
    if (!readWhole(argv[2], text)) {
        std::fprintf(stderr, "tav_transcript: cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<tt::Case> cases;
    if (auto e = tt::parseTranscript(text, cases)) {
        std::printf("%s:%d: malformed transcript: %s\n", argv[2], e->line, e->message.c_str());
        return 2;
    }
    // golden pictures are named from the transcript's directory
    fs::path base = fs::absolute(fs::path(argv[2])).parent_path();
    // With the transcript in /t/a, the golden path ../g/x.png becomes /t/g/x.png.
    for (auto &c : cases)
        for (auto &p : c.pictures) p.golden = (base / p.golden).lexically_normal().string();
    // a write to an interpreter that already exited must not end the runner
    std::signal(SIGPIPE, SIG_IGN);
    int run = 0, failed = 0;
    for (auto &c : cases) {
        if (argc == 4 && c.name.find(argv[3]) == std::string::npos) continue;
        run++;
        if (!runOne(tav, argv[2], c)) failed++;
    }
    // Only a name part can leave nothing to run, since parseTranscript rejects a file without
    // cases; so argv[3] exists here.
    if (run == 0) {
        std::printf("no case name contains \"%s\"\n", argv[3]);
        return 1;
    }
    std::printf("%d of %d cases passed\n", run - failed, run);
    return failed ? 1 : 0;
}
