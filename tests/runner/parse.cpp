// Reading a transcript: line-based keywords, two-space indented blocks and
// the escapes allowed in values.
#include <algorithm>
#include <charconv>
#include <set>

#include "transcript.h"

namespace tt {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A newline ends a line rather than separating two, so "a\n\nb\n" gives "a", "" and "b" with no
// empty line at the end. A last line without its newline still counts.
std::vector<std::string> splitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

bool isBlank(const std::string &s) { return s.find_first_not_of(' ') == std::string::npos; }

bool isBlockLine(const std::string &s) { return s.size() >= 2 && s[0] == ' ' && s[1] == ' '; }

// a keyword line "key: value" or "key:"; one blank after the colon is part
// of the syntax, any further blank belongs to the value
bool splitKeyword(const std::string &s, std::string &key, std::string &value) {
    size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; i++)
        if (!(s[i] >= 'a' && s[i] <= 'z')) return false;
    // The blank after the colon is required unless the line ends there, so "a:b" is no keyword
    // line.
    if (colon + 1 < s.size() && s[colon + 1] != ' ') return false;
    key = s.substr(0, colon);
    // For "timeout: 5" the colon is at 7 and the value starts at 9. For "stdin:" that start would
    // lie past the end, where substr throws, hence the test.
    value = colon + 2 <= s.size() ? s.substr(colon + 2) : std::string();
    return true;
}

// the text after a one-character marker ("= ", "> "); the marker alone
// stands for an empty line
bool markerText(const std::string &s, char marker, std::string &text) {
    if (s.empty() || s[0] != marker) return false;
    if (s.size() == 1) {
        text.clear();
        return true;
    }
    if (s[1] != ' ') return false;
    text = s.substr(2);
    return true;
}

// paths stay inside the case directory
bool pathOk(const std::string &p) {
    if (p.empty() || p[0] == '/') return false;
    size_t start = 0;
    // Each component between slashes is compared as a whole, the one after the last slash
    // included: "a/../b" and "a/.." are refused, while "a/..b" passes.
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        if (slash == std::string::npos) slash = p.size();
        if (p.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
        start = slash + 1;
    }
    return true;
}

// The whole text must be the number: "5 ", "+5" and an empty text fail, as does a value too large
// for int. On failure out keeps what it had.
bool parseInt(const std::string &s, int lo, int hi, int &out) {
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The methods that parse return false once error is set, and callers pass that straight up to
// parseTranscript, so the first error ends the reading. A method that takes a line advances at
// before it can fail, because fail() derives the reported line number from at.
struct Parser {
    std::vector<std::string> lines;
    size_t at = 0;  // index of the next line
    std::vector<Case> &cases;
    std::set<std::string> names;
    std::optional<ParseError> error;

    int lineNo() const { return int(at); }  // 1-based number of the line just taken

    bool fail(std::string message) {
        error = ParseError{lineNo(), std::move(message)};
        return false;
    }

    bool unesc(std::string_view text, std::string &out) {
        std::string why;
        if (unescape(text, out, why)) return true;
        return fail(why);
    }

    bool path(std::string_view raw, std::string &out) {
        // The check runs on the unescaped path, so a ".." spelled with \x escapes is refused as
        // well.
        if (!unesc(raw, out)) return false;
        if (!pathOk(out)) return fail("path must be relative and stay inside the case directory: " + out);
        return true;
    }

    // the indented lines after a block keyword, without their two blanks
    bool block(std::vector<std::string> &out) {
        // A line of just two blanks gives an empty line of the block, while an empty line ends it.
        // Blanks beyond the first two are kept as text. Since at moves before unesc, an error
        // names the bad line inside the block and not its keyword.
        while (at < lines.size() && isBlockLine(lines[at])) {
            at++;
            std::string text;
            if (!unesc(std::string_view(lines[at - 1]).substr(2), text)) return false;
            out.push_back(std::move(text));
        }
        return true;
    }

    bool blockFile(const std::string &value, std::vector<FileBytes> &into) {
        FileBytes f;
        // Taken before block() moves at, so the file is reported at its keyword line.
        f.line = lineNo();
        if (!path(value, f.path)) return false;
        std::vector<std::string> body;
        if (!block(body)) return false;
        // Every line gets a newline, the last one too, and an empty block makes an empty file.
        // Content without a final newline needs the bytes form of the keyword.
        for (auto &l : body) f.bytes += l + "\n";
        into.push_back(std::move(f));
        return true;
    }

    // "name bytes...": the name up to the first blank, the bytes the rest
    bool bytesFile(const std::string &value, std::vector<FileBytes> &into) {
        FileBytes f;
        f.line = lineNo();
        size_t blank = value.find(' ');
        // The split comes before the unescaping, so a blank inside the name can be written as \s.
        // Without any blank the whole value is the name and the file is empty. A second blank
        // belongs to the bytes.
        std::string name = value.substr(0, blank);
        std::string rest = blank == std::string::npos ? std::string() : value.substr(blank + 1);
        if (!path(name, f.path) || !unesc(rest, f.bytes)) return false;
        into.push_back(std::move(f));
        return true;
    }

    bool args(Case &c, const std::string &value) {
        size_t i = 0;
        while (i < value.size()) {
            if (value[i] == ' ' || value[i] == '\t') {
                i++;
                continue;
            }
            // Arguments are cut at raw blanks and tabs and unescaped afterwards: "a\sb c" gives
            // the two arguments "a b" and "c". A further args line appends to the list.
            size_t end = value.find_first_of(" \t", i);
            if (end == std::string::npos) end = value.size();
            std::string arg;
            if (!unesc(std::string_view(value).substr(i, end - i), arg)) return false;
            c.args.push_back(std::move(arg));
            i = end;
        }
        return true;
    }

    bool env(Case &c, const std::string &value) {
        EnvSetting e;
        // With -NAME the value stays unset, which makes setVar remove the variable; NAME= sets it
        // to an empty string instead. Only the first = splits, so "A=b=c" gives A the value "b=c".
        if (!value.empty() && value[0] == '-') {
            e.name = value.substr(1);
        } else {
            size_t eq = value.find('=');
            if (eq == std::string::npos) return fail("env: needs NAME=value or -NAME");
            e.name = value.substr(0, eq);
            std::string v;
            if (!unesc(std::string_view(value).substr(eq + 1), v)) return false;
            e.value = std::move(v);
        }
        if (e.name.empty() || e.name.find_first_of("= ") != std::string::npos)
            return fail("env: bad variable name \"" + e.name + "\"");
        c.env.push_back(std::move(e));
        return true;
    }

    bool keyword(Case &c, const std::string &key, const std::string &value) {
        if (key == "args") return args(c, value);
        if (key == "env") return env(c, value);
        if (key == "timeout") {
            if (!parseInt(value, 1, 3600, c.timeout)) return fail("timeout: needs whole seconds from 1 to 3600");
            return true;
        }
        if (key == "exit") {
            if (!parseInt(value, 0, 255, c.exitCode)) return fail("exit: needs a code from 0 to 255");
            return true;
        }
        if (key == "interrupt") {
            int ms = 0;
            if (!parseInt(value, 0, 600000, ms))
                return fail("interrupt: needs milliseconds from 0 to 600000 (interrupt alone waits for the prompt)");
            interrupt(c, ms, "interrupt: " + value);
            return true;
        }
        if (key == "file") return blockFile(value, c.files);
        if (key == "expect") return blockFile(value, c.expects);
        if (key == "filebytes") return bytesFile(value, c.files);
        if (key == "expectbytes") return bytesFile(value, c.expects);
        if (key == "absent") {
            FileBytes f;
            f.line = lineNo();
            if (!path(value, f.path)) return false;
            c.absents.push_back(std::move(f));
            return true;
        }
        if (key == "device") {
            if (value.empty() || value[0] != '/') return fail("device: needs an absolute path");
            c.devices.push_back(value);
            return true;
        }
        if (key == "picture") {
            Picture pic;
            pic.line = lineNo();
            size_t blank = value.find(' ');
            if (blank == std::string::npos) return fail("picture: needs a file and a golden picture");
            if (!path(value.substr(0, blank), pic.path) || !unesc(value.substr(blank + 1), pic.golden))
                return false;
            // Unlike the other paths, this one does not go through pathOk: the golden picture lies
            // outside the case directory and may climb with "..".
            if (pic.golden.empty() || pic.golden[0] == '/')
                return fail("picture: the golden picture is a path relative to the transcript");
            c.pictures.push_back(std::move(pic));
            return true;
        }
        if (key == "stdin") {
            std::string bytes;
            if (!unesc(value, bytes)) return false;
            // The bytes are added without a newline and open no segment, so this input does not
            // count among the lines an interrupt has before it.
            c.input += bytes;
            return true;
        }
        if (key == "err") {
            std::string fragment;
            if (!unesc(value, fragment)) return false;
            // An empty string is contained in every text, so such a fragment would demand nothing.
            if (fragment.empty()) return fail("err: needs a fragment");
            c.errs.push_back(std::move(fragment));
            return true;
        }
        if (key == "stdout") {
            if (!value.empty()) return fail("stdout: takes its text from the indented lines below it");
            if (c.wholeStdout) return fail("a second stdout: in this case");
            std::vector<std::string> body;
            if (!block(body)) return false;
            std::string joined;
            // Newlines go between the lines and not after the last: "a" and "b" give "a\nb". An
            // empty block still sets wholeStdout, so expecting no output differs from having no
            // stdout: at all.
            for (size_t i = 0; i < body.size(); i++) joined += (i ? "\n" : "") + body[i];
            c.wholeStdout = std::move(joined);
            return true;
        }
        return fail("unknown keyword \"" + key + ":\"");
    }

    // an interrupt opens a segment as an input line does: the prompt shown
    // after it ends the output of the read it broke off
    void interrupt(Case &c, int delayMs, std::string text) {
        // inputs holds both the typed lines and the interrupts, so the difference is the number of
        // typed lines. After two lines, an interrupt and one more line it is 4 - 1 = 3. It must be
        // computed before the two lists grow below.
        size_t inputLines = c.inputs.size() - c.interrupts.size();
        c.interrupts.push_back({c.input.size(), delayMs, inputLines, lineNo()});
        c.inputs.push_back({std::move(text), lineNo(), true});
        c.segments.emplace_back();
    }

    bool startCase(const std::string &line) {
        // The search starts behind the three equals signs, and blanks around the name are dropped:
        // "===  a b " names the case "a b".
        size_t start = line.find_first_not_of(' ', 3);
        if (start == std::string::npos) return fail("a case needs a name after ===");
        size_t end = line.find_last_not_of(' ');
        Case c;
        c.name = line.substr(start, end + 1 - start);
        c.line = lineNo();
        if (!names.insert(c.name).second) return fail("a second case named \"" + c.name + "\"");
        cases.push_back(std::move(c));
        return true;
    }

    bool caseLine(Case &c, const std::string &line) {
        std::string text;
        if (line == "noerr") {
            c.noerr = true;
            return true;
        }
        if (line == "interrupt") {
            // The -1 marks an interrupt that waits for the prompt; the form with a colon gives a
            // delay of 0 or more.
            interrupt(c, -1, line);
            return true;
        }
        if (markerText(line, '>', text)) {
            std::string bytes;
            if (!unesc(text, bytes)) return false;
            c.input += bytes + "\n";
            // The list keeps the line as written in the transcript, while the input gets the
            // unescaped bytes and the newline that ends them.
            c.inputs.push_back({text, lineNo(), false});
            c.segments.emplace_back();
            return true;
        }
        if (markerText(line, '=', text)) {
            std::string bytes;
            if (!unesc(text, bytes)) return false;
            // Expected lines go to the segment opened by the latest input line or interrupt. A
            // case may have = lines before either, so segments must hold an entry from the start.
            c.segments.back().push_back(std::move(bytes));
            return true;
        }
        std::string key, value;
        if (splitKeyword(line, key, value)) return keyword(c, key, value);
        return fail("not a line of a transcript: \"" + shown(line) + "\"");
    }

    bool line() {
        // The reference stays good while a block advances at, because lines is not changed during
        // parsing.
        const std::string &s = lines[at++];
        // A comment needs its # in the first column; inside a block an indented # is text.
        if (!s.empty() && s[0] == '#') return true;
        if (isBlockLine(s) && !isBlank(s)) return fail("an indented line outside a block");
        if (isBlank(s)) return true;
        if (s.rfind("===", 0) == 0) return startCase(s);
        if (cases.empty()) return fail("a line before the first === case");
        return caseLine(cases.back(), s);
    }

    // checks that need the whole case
    bool finishCase(const Case &c) {
        bool anySegment = false;
        for (auto &seg : c.segments) anySegment = anySegment || !seg.empty();
        if (c.wholeStdout && anySegment) {
            // The error is set directly with the line of the case, since fail() would name the
            // line read last, which may already be the start of the next case.
            error = ParseError{c.line, "case \"" + c.name + "\" has both stdout: and = lines"};
            return false;
        }
        if (c.noerr && !c.errs.empty()) {
            error = ParseError{c.line, "case \"" + c.name + "\" has both noerr and err: lines"};
            return false;
        }
        return true;
    }
};

}  // namespace

bool unescape(std::string_view text, std::string &out, std::string &why) {
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; the loop's own increment then moves past
        // it.
        if (++i == text.size()) {
            why = "a backslash at the end of the text (write \\\\ for one)";
            return false;
        }
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'e': out += '\x1b'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 's': out += ' '; break;
        case 'x': {
            // A digit beyond the end of the text counts as -1, like a character that is no hex
            // digit, so a cut-off \x4 is refused. "\x1b" gives 1 * 16 + 11 = 27.
            int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "\\x needs two hex digits";
                return false;
            }
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            why = std::string("unknown escape \\") + text[i];
            return false;
        }
    }
    return true;
}

std::optional<ParseError> parseTranscript(const std::string &text, std::vector<Case> &cases) {
    Parser p{splitLines(text), 0, cases, {}, {}};
    // The number of cases already checked. When the third case starts, cases holds three and
    // checked is 1, so the second is checked then.
    size_t checked = 0;
    while (p.at < p.lines.size()) {
        if (!p.line()) return p.error;
        // a case is complete once the next one starts
        while (checked + 1 < cases.size())
            if (!p.finishCase(cases[checked++])) return p.error;
    }
    // An empty text has no lines, yet the error still needs a line number of at least 1.
    if (cases.empty()) return ParseError{std::max(1, int(p.lines.size())), "no case in the file"};
    // No further case starts after the last one, so it is checked here.
    while (checked < cases.size())
        if (!p.finishCase(cases[checked++])) return p.error;
    return std::nullopt;
}

}  // namespace tt
