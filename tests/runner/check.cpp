// The checks of one case against its run, and the explanations of the
// checks that failed, with bytes made visible.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "devices/png.h"
#include "transcript.h"

namespace tt {

namespace {

// texts longer than these are cut in explanations, so a runaway output
// cannot bury the rest of the log; standard error is normally short and
// shown whole
constexpr size_t outLimit = 4u << 10;
constexpr size_t errLimit = 256u << 10;
// the most pixels a compared picture may have
constexpr int32_t pictureLimit = 4 << 20;

// the length of a valid UTF-8 sequence at s[i] (2 to 4), or 0
size_t utf8Length(std::string_view s, size_t i) {
    // Read as unsigned, since a plain char may be signed and a byte such as 0xe2 would then
    // compare as negative and match no range below.
    unsigned char c = s[i];
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms and those above 0xf4 lie past
    // U+10FFFF, so they give 0, as ASCII and stray continuation bytes do.
    size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    // A sequence cut off by the end of the view counts as invalid; this happens when quoted()
    // trims a text in the middle of a character.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; k++)
        if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 0;
    return n;
}

// The limit counts raw bytes before escaping, so the printed text can be longer. With the default
// of 4096, a text of 5000 bytes ends in "(904 more bytes)".
std::string quoted(std::string_view bytes, size_t limit = outLimit) {
    std::string q = "\"";
    if (bytes.size() <= limit) return q + shown(bytes) + "\"";
    return q + shown(bytes.substr(0, limit)) + "\"... (" + std::to_string(bytes.size() - limit) + " more bytes)";
}

// Newlines go between lines and not after the last, so an empty list and a list of one empty line
// both give an empty string.
std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); i++) s += (i ? "\n" : "") + lines[i];
    return s;
}

// Cuts the output at each prompt and drops the prompt itself: n prompts give n + 1 segments, and
// output without a prompt is one segment, even when empty.
std::vector<std::string> splitSegments(const std::string &out) {
    std::vector<std::string> segs;
    size_t start = 0;
    for (;;) {
        size_t at = out.find(promptBytes, start);
        if (at == std::string::npos) break;
        segs.push_back(out.substr(start, at - start));
        start = at + promptBytes.size();
    }
    segs.push_back(out.substr(start));
    return segs;
}

std::string openerText(const InputLine &in) {
    return "(line " + std::to_string(in.line) + "): " + (in.interrupt ? in.text : "> " + in.text);
}

// The expected segments and where each came from. An interrupt that caught
// an evaluation brought the only prompt after its line, so its = lines
// continue the line's segment.
struct Expected {
    std::vector<std::string> texts;
    std::vector<std::string> origins;
};

// Relies on c.segments holding one entry more than c.inputs: entry 0 precedes all input and entry
// i + 1 belongs to input i. For a line, a caught interrupt and another line, segments s0 to s3
// become three texts: s0, s1 joined with s2, and s3.
Expected expectedSegments(const Case &c, const RunResult &r) {
    std::vector<std::vector<std::string>> lines{c.segments[0]};
    Expected e;
    e.origins.push_back("before the first prompt (output of the files run from the command line)");
    size_t interrupts = 0, inputLines = 0;
    for (size_t i = 0; i < c.inputs.size(); i++) {
        const InputLine &in = c.inputs[i];
        const auto &more = c.segments[i + 1];
        // At this point interrupts is the index of the current interrupt among interrupts alone.
        // One that was never sent has no entry in caughtEvaluation, so the size test makes it
        // count as not caught.
        bool caught = in.interrupt && interrupts < r.caughtEvaluation.size() && r.caughtEvaluation[interrupts];
        // Advanced only after the lookup above, and before the continue below, so that caught
        // interrupts are counted too.
        interrupts += in.interrupt;
        inputLines += !in.interrupt;
        if (caught) {
            lines.back().insert(lines.back().end(), more.begin(), more.end());
            e.origins.back() += ", cut short by the interrupt " + openerText(in);
            continue;
        }
        lines.push_back(more);
        e.origins.push_back(in.interrupt ? "after the interrupt " + openerText(in)
                                         : "after input line " + std::to_string(inputLines) + " " + openerText(in));
    }
    for (auto &l : lines) e.texts.push_back(joined(l));
    // One origin more than there are texts: it describes whatever the program printed in segments
    // beyond the expected ones.
    e.origins.push_back("after the last input line (no input line of its own: stdin: bytes or the end of input)");
    return e;
}

// Holds references only, so the case, the run, the directory and the report must outlive it.
// Checks pass silently; failure() is the one place that clears ok, and nothing sets it again.
struct Checker {
    const Case &c;
    const RunResult &r;
    const std::string &dir;
    std::string &report;
    bool ok = true;

    void failure(const std::string &text) {
        ok = false;
        report += "  " + text + "\n";
    }

    void segments() {
        Expected ex = expectedSegments(c, r);
        const std::vector<std::string> &expected = ex.texts;
        std::vector<std::string> actual = splitSegments(r.out);
        // the prompt shown before the end of input leaves one empty segment
        if (actual.size() == expected.size() + 1 && actual.back().empty()) actual.pop_back();
        if (actual == expected) return;
        if (actual.size() != expected.size())
            failure("stdout: expected " + std::to_string(expected.size()) +
                    " segments (segment 0, then one per input line or interrupt), got " +
                    std::to_string(actual.size()));
        // One lost or extra prompt shifts every later segment, so the list stops after eight
        // differences and the ninth only prints a note.
        int listed = 0;
        for (size_t i = 0; i < std::max(actual.size(), expected.size()); i++) {
            const std::string *e = i < expected.size() ? &expected[i] : nullptr;
            const std::string *a = i < actual.size() ? &actual[i] : nullptr;
            if (e && a && *e == *a) continue;
            if (++listed > 8) {
                failure("  ... more segments differ");
                break;
            }
            // Indexes past the expected segments are clamped to the extra last origin.
            const std::string &origin = ex.origins[std::min(i, ex.origins.size() - 1)];
            failure("segment " + std::to_string(i) + ", " + origin + ":\n" +
                    "      expected: " + (e ? quoted(*e) : "(no such segment)") + "\n" +
                    "      actual:   " + (a ? quoted(*a) : "(no such segment)"));
        }
        failure("whole stdout: " + quoted(r.out));
    }

    void wholeStdout() {
        if (r.out == *c.wholeStdout) return;
        failure("stdout differs:\n      expected: " + quoted(*c.wholeStdout) + "\n      actual:   " + quoted(r.out));
    }

    // Fragments must appear in the order given and without overlap, as each search starts where
    // the previous match ended. Fragments "ab" and "b" against "ab" fail on the second. Checking
    // stops at the first failure, because later positions would depend on it.
    void stderrFragments() {
        size_t from = 0;
        for (auto &fragment : c.errs) {
            size_t at = r.err.find(fragment, from);
            if (at != std::string::npos) {
                from = at + fragment.size();
                continue;
            }
            // Searched again from the start, to tell a fragment in the wrong order from one that
            // is absent.
            bool earlier = r.err.find(fragment) != std::string::npos;
            failure(std::string("stderr: fragment ") + quoted(fragment) +
                    (earlier ? " appears only before the fragment checked ahead of it" : " is missing") +
                    "\n      actual stderr: " + quoted(r.err, errLimit));
            return;
        }
    }

    // a sanitizer report is read as a stack trace, so it is shown as it came
    void sanitizers() {
        // The first mark found ends the check: the report printed is the whole of standard error
        // up to errLimit, so a second mark would only repeat it.
        for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
            if (r.err.find(mark) == std::string::npos) continue;
            std::string text = "stderr reports a sanitizer finding (\"" + std::string(mark) + "\"):";
            std::string_view rest(r.err.data(), std::min(r.err.size(), errLimit));
            while (!rest.empty()) {
                // A last line without a newline makes find return npos, which becomes the
                // remaining length; the min on the removal below then keeps it from passing the
                // end.
                size_t nl = std::min(rest.find('\n'), rest.size());
                text += "\n      " + std::string(rest.substr(0, nl));
                rest.remove_prefix(std::min(nl + 1, rest.size()));
            }
            failure(text);
            return;
        }
    }

    // Gives one reason, the most telling first. Timeout and overflow come before the signal test
    // because both end in a kill, which would otherwise be reported as a plain signal.
    void status() {
        if (r.timedOut) {
            std::string waiting;
            if (r.stalledLine)
                waiting = r.stalledSignalled ? " waiting for the prompt after the interrupt on line "
                                             : " waiting to send the interrupt on line ";
            failure("timed out after " + std::to_string(c.timeout) + " s" +
                    (r.stalledLine ? waiting + std::to_string(r.stalledLine) : std::string()) +
                    "; the process group was killed");
            return;
        }
        if (r.overflow) {
            failure("an output grew past the limit; the process group was killed");
            return;
        }
        if (!r.exited) {
            // Neither an exit nor a signal number means that no process ran to an end.
            failure(r.signal ? "killed by signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")"
                             : std::string("the interpreter did not run"));
            return;
        }
        if (r.exitCode != c.exitCode)
            failure("exit code: expected " + std::to_string(c.exitCode) + ", actual " + std::to_string(r.exitCode));
    }

    void expectedFile(const FileBytes &f) {
        std::ifstream in(dir + "/" + f.path, std::ios::binary);
        std::string where = "file " + f.path + " (line " + std::to_string(f.line) + ")";
        if (!in) {
            failure(where + ": does not exist after the run");
            return;
        }
        std::ostringstream body;
        body << in.rdbuf();
        std::string actual = body.str();
        if (actual == f.bytes) return;
        // Length of the common prefix. When one content is the start of the other, as "abc" and
        // "abcd", this is the shorter length, 3.
        size_t at = 0;
        while (at < actual.size() && at < f.bytes.size() && actual[at] == f.bytes[at]) at++;
        failure(where + ": contents differ from byte " + std::to_string(at) + " on:\n      expected: " +
                quoted(f.bytes) + "\n      actual:   " + quoted(actual));
    }

    void absentFile(const FileBytes &f) {
        // lstat does not follow links, so a symbolic link left behind counts as existing even when
        // its target is gone.
        struct stat st;
        if (lstat((dir + "/" + f.path).c_str(), &st) == 0)
            failure("file " + f.path + " (line " + std::to_string(f.line) + "): exists after the run");
    }

    // pictures are compared by their decoded pixels, so two encodings of one
    // picture pass
    void picture(const Picture &p) {
        std::string where = "picture " + p.path + " (line " + std::to_string(p.line) + ")";
        // Each buffer takes 4194304 pixels of 4 bytes, 16 MiB, too much for the stack.
        std::vector<uint32_t> want(pictureLimit), got(pictureLimit);
        int ww = 0, wh = 0, gw = 0, gh = 0;
        if (!pngload(p.golden.c_str(), want.data(), pictureLimit, &ww, &wh)) {
            failure(where + ": the golden picture " + p.golden + " can't be read");
            return;
        }
        if (!pngload((dir + "/" + p.path).c_str(), got.data(), pictureLimit, &gw, &gh)) {
            failure(where + ": missing after the run, or not a PNG file");
            return;
        }
        if (gw != ww || gh != wh) {
            failure(where + ": " + std::to_string(gw) + " x " + std::to_string(gh) + " pixels, the golden " +
                    std::to_string(ww) + " x " + std::to_string(wh));
            return;
        }
        // first is a row-major index, turned into coordinates below: in a picture 320 wide, index
        // 650 is x 10, y 2.
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < (size_t)ww * wh; i++)
            if (want[i] != got[i] && differ++ == 0) first = i;
        if (differ == 0) return;
        char text[160];
        std::snprintf(text, sizeof text, ": %zu pixels differ from %s; the first at x %zu, y %zu: expected %06X, actual %06X",
                      differ, p.golden.c_str(), first % ww, first / ww, (unsigned)want[first], (unsigned)got[first]);
        failure(where + text);
    }

    // Later checks run even after a failure, so one report covers the whole case, with the way the
    // process ended at its head.
    void run() {
        status();
        sanitizers();
        if (c.wholeStdout) wholeStdout();
        else segments();
        stderrFragments();
        if (c.noerr && !r.err.empty()) failure("stderr: expected empty, actual " + quoted(r.err, errLimit));
        for (auto &f : c.expects) expectedFile(f);
        for (auto &f : c.absents) absentFile(f);
        for (auto &p : c.pictures) picture(p);
        // Unsent input is no failure by itself, as a program may end before reading everything; it
        // is mentioned only to help explain another failure.
        if (!ok && r.unsentInput)
            report += "  (" + std::to_string(r.unsentInput) + " bytes of input were never written: " +
                      (r.heldBack ? "they waited for an interrupt that never completed"
                                  : "the interpreter closed its input or ended") +
                      ")\n";
        // caughtEvaluation has an entry for each interrupt sent, so its size is also the index of
        // the first one not sent.
        if (!ok && r.caughtEvaluation.size() < c.interrupts.size())
            report += "  (the interrupt on line " + std::to_string(c.interrupts[r.caughtEvaluation.size()].line) +
                      " and any after it were never sent)\n";
    }
};

}  // namespace

// Backslashes are doubled so that a printed \n can only mean a newline byte, not the two
// characters. Valid UTF-8 passes unchanged, while other control and high bytes become hex, as 0x7f
// becomes \x7F.
std::string shown(std::string_view bytes) {
    std::string s;
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char c = bytes[i];
        if (size_t n = c >= 0x80 ? utf8Length(bytes, i) : 0) {
            s.append(bytes.substr(i, n));
            // The loop's own increment steps over the last byte of the sequence.
            i += n - 1;
        } else if (c == '\\') s += "\\\\";
        else if (c == 0x1b) s += "\\e";
        else if (c == '\n') s += "\\n";
        else if (c == '\r') s += "\\r";
        else if (c == '\t') s += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else s += char(c);
    }
    return s;
}

// Appends to report without clearing it, and leaves it untouched when every check passes.
bool checkCase(const Case &c, const RunResult &r, const std::string &dir, std::string &report) {
    Checker k{c, r, dir, report};
    k.run();
    return k.ok;
}

}  // namespace tt
