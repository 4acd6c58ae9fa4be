// transcript.h - the transcript runner: cases read from a .tt file, the run
// of the interpreter for one case, and the checks applied to that run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tt {

// written by the interpreter before each console read; it splits the output
// into segments and tells the runner the interpreter waits for a line
inline constexpr std::string_view promptBytes = "\n\x1b[7mTAV\x1b[0m ";

// a file written before the run or compared after it; line is where the
// transcript names it, for the explanation of a failure
struct FileBytes {
    std::string path;
    std::string bytes;
    int line = 0;
};

// one "env:" line; no value means the variable is removed
// a "picture:" line: after the run the PNG file path shows the pixels of
// the PNG golden (relative to the transcript's directory until main makes
// it absolute)
struct Picture {
    std::string path;
    std::string golden;
    int line = 0;
};

struct EnvSetting {
    std::string name;
    std::optional<std::string> value;
};

// a "> " or "interrupt" line, each of which opens a segment: the text
// shown when its segment fails
struct InputLine {
    std::string text;
    int line = 0;
    bool interrupt = false;
};

// an "interrupt" line: SIGINT to the interpreter once the input before it
// (offset bytes) is written and then either the interpreter waits for a
// line (delayMs < 0) or delayMs have passed
struct InterruptAt {
    size_t offset = 0;
    int delayMs = -1;
    size_t linesBefore = 0;  // "> " lines before it, for the prompts awaited
    int line = 0;
};

struct Case {
    std::string name;
    int line = 0;  // the "===" line
    std::vector<std::string> args;
    std::vector<EnvSetting> env;
    int timeout = 20;  // seconds
    std::vector<FileBytes> files;
    std::string input;             // every byte fed to standard input, in order
    std::vector<InputLine> inputs;  // one per "> " or "interrupt" line
    std::vector<InterruptAt> interrupts;
    // the "= " lines: [0] before the first "> ", [i] after the i-th "> "
    // or "interrupt" line
    std::vector<std::vector<std::string>> segments{1};
    std::vector<std::string> errs;  // fragments, in the order they must appear
    bool noerr = false;
    int exitCode = 0;
    std::optional<std::string> wholeStdout;  // "stdout:" replaces the segments
    std::vector<FileBytes> expects;
    std::vector<FileBytes> absents;  // only path and line are used
    std::vector<Picture> pictures;
    // character devices the case relies on (absolute paths), checked
    // before it runs: a missing one fails the case instead of becoming a
    // regular file that the interpreter creates outside the case directory
    std::vector<std::string> devices;
};

struct ParseError {
    int line = 0;
    std::string message;
};

// the cases of a transcript, or the first malformed line
std::optional<ParseError> parseTranscript(const std::string &text, std::vector<Case> &cases);

// the escapes of the format: \\ \e \n \r \t \s \xHH
bool unescape(std::string_view text, std::string &out, std::string &why);

// bytes made readable: valid UTF-8 stays, other non-printing bytes become
// escapes, so a missing space or escape code is visible
std::string shown(std::string_view bytes);

struct RunResult {
    std::string out;
    std::string err;
    bool timedOut = false;
    bool overflow = false;  // an output grew past the limit and the run was stopped
    bool exited = false;     // ended through exit; otherwise see signal
    int exitCode = -1;
    int signal = 0;
    size_t unsentInput = 0;  // bytes never written (the interpreter closed its input or ended)
    bool heldBack = false;   // the run ended while an interrupt was still in progress
    // one per interrupt sent: true when a timed interrupt found the
    // interpreter busy, so that its prompt stands for the line's
    std::vector<bool> caughtEvaluation;
    // the interrupt whose wait was cut short by the timeout, 0 if none;
    // signalled says whether its SIGINT had already gone
    int stalledLine = 0;
    bool stalledSignalled = false;
};

// runs the interpreter at tav (an absolute path) for one case in dir
RunResult runCase(const std::string &tav, const Case &c, const std::string &dir);

// the checks of one case against its run; each failure adds a paragraph to
// report; true when nothing failed
bool checkCase(const Case &c, const RunResult &r, const std::string &dir, std::string &report);

}  // namespace tt
