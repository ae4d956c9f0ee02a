/* Fuzz target: qvcalc on random argument lists, run as a program (path in $QVCALC).
 * SPDX-License-Identifier: MIT
 *
 * The input is a list of NUL-separated arguments. qvcalc (built with the same sanitizers) must
 * either succeed with exit status 0 and nothing on stderr, or reject the input with exit status
 * 2 and exactly one line on stderr, "qvcalc: ..."; a crash, a sanitizer report (exit status 86
 * or 87 here), any other status or a hang is a fault. qvcalc is run as a child process rather
 * than linked in because it leaves through exit() on bad input; this also keeps the harness
 * independent of how its sources are split. Arguments that start long computations (report,
 * --points, --grid, --pairs, exhaustive sweeps) are replaced by a harmless option first.
 *
 * Files: the value of --svg and --svg-dir becomes a path in a private temporary directory, so the
 * plot writers run; the value of --bounds and --cache is written to a file there and replaced by
 * its path, so that fuzzed bounds and cache rows are read; report --exhaustive runs from the cache
 * alone (--cached-only --samples 0). An argument "@stdin:TEXT" is removed and TEXT becomes the
 * standard input, for the line mode "qvcalc -", whose bad lines are one "qvcalc: line N:" line
 * each. Exit status 3 (a stated bound broken) comes with one stderr line. */
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kTimeoutMs = 20000;

bool banned(const std::string &a)
{
    static const char *const kBanned[] = {"--points", "--all", "--grid", "--pairs", "--samples", "--threads"};
    for (const char *b : kBanned) {
        const std::size_t n = std::strlen(b);
        if (a.compare(0, n, b) == 0 && (a.size() == n || a[n] == '='))
            return true;
    }
    return false;
}

/* A private directory for the files of every run, made once. */
const std::string &scratch()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_qvcalc.XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        return std::string(tmpl);
    }();
    return dir;
}

std::string write_scratch(const std::string &name, const std::string &content)
{
    const std::string path = scratch() + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr || std::fwrite(content.data(), 1, content.size(), f) != content.size() || std::fclose(f) != 0)
        std::abort();
    return path;
}

/* Rewrites the file options as the header says; returns the standard input's text. */
std::string prepare(std::vector<std::string> &args)
{
    std::string input;
    std::vector<std::string> out;
    bool exhaustive = false, report = false, cache = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (a.compare(0, 7, "@stdin:") == 0) {
            input = a.substr(7);
            continue;
        }
        const std::size_t eq = a.find('=');
        const std::string name = a.compare(0, 2, "--") == 0 && eq != std::string::npos ? a.substr(0, eq) : a;
        const bool attached = name.size() != a.size();
        exhaustive = exhaustive || name == "--exhaustive";
        report = report || a == "report";
        if (name == "--svg" || name == "--svg-dir" || name == "--bounds" || name == "--cache") {
            std::string value = attached ? a.substr(eq + 1) : i + 1 < args.size() ? args[++i] : "";
            if (name == "--svg")
                value = scratch() + "/plot.svg";
            else if (name == "--svg-dir")
                value = scratch() + "/plots";
            else
                value = write_scratch(name == "--bounds" ? "bounds" : "cache", value);
            cache = cache || name == "--cache";
            out.push_back(name);
            out.push_back(value);
            continue;
        }
        out.push_back(a);
    }
    /* The plain report takes seconds; the exhaustive one reads its rows from the cache alone. */
    if (report && !exhaustive)
        for (std::string &a : out)
            if (a == "report")
                a = "--log";
    if (exhaustive) {
        out.push_back("--cached-only");
        out.push_back("--samples=0");
        if (!cache) {
            out.push_back("--cache");
            out.push_back(write_scratch("cache", ""));
        }
    }
    args = out;
    return input;
}

[[noreturn]] void fault(const std::vector<std::string> &args, const char *why, int status,
                        const std::string &err)
{
    std::fprintf(stderr, "qvcalc contract broken: %s (status %d)\n  args:", why, status);
    for (const std::string &a : args)
        std::fprintf(stderr, " '%s'", a.c_str());
    std::fprintf(stderr, "\n  stderr: %s\n", err.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const char *qvcalc = std::getenv("QVCALC");
    if (qvcalc == nullptr) {
        std::fprintf(stderr, "fuzz_qvcalc: set QVCALC to the qvcalc program\n");
        std::exit(1);
    }
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && args.size() < 16; ++i)
        if (i == size || data[i] == 0) {
            args.emplace_back(reinterpret_cast<const char *>(data) + start, i - start);
            start = i + 1;
        }
    if (size == 0)
        args.clear();
    for (std::string &a : args)
        if (banned(a))
            a = "--log";
    const std::string input = prepare(args);
    const std::string stdin_path = write_scratch("stdin", input);
    bool line_mode = false;
    for (const std::string &a : args)
        line_mode = line_mode || a == "-";

    std::vector<char *> argv{const_cast<char *>(qvcalc)};
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    /* The child's sanitizers report with their own exit statuses; leaks at exit() are not its
     * contract. */
    std::vector<std::string> envs{"ASAN_OPTIONS=exitcode=86:detect_leaks=0:abort_on_error=0",
                                  "UBSAN_OPTIONS=exitcode=87:halt_on_error=1:print_stacktrace=1"};
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "UBSAN_OPTIONS=", 14) != 0)
            envs.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int errpipe[2];
    if (pipe2(errpipe, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errpipe[1], 2);
    pid_t pid;
    const int rc = posix_spawn(&pid, qvcalc, &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(errpipe[1]);
    if (rc != 0) {
        std::fprintf(stderr, "fuzz_qvcalc: cannot run %s: %s\n", qvcalc, std::strerror(rc));
        std::exit(1);
    }

    std::string err;
    char buf[4096];
    pollfd p{errpipe[0], POLLIN, 0};
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long ms = (now.tv_sec - t0.tv_sec) * 1000 + (now.tv_nsec - t0.tv_nsec) / 1000000;
        if (ms > kTimeoutMs) {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            fault(args, "no answer within 20 s", -1, err);
        }
        /* libFuzzer's timeout alarm interrupts system calls: EINTR means try again. */
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(errpipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        err.append(buf, static_cast<std::size_t>(n));
    }
    close(errpipe[0]);
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) {
        std::fprintf(stderr, "fuzz_qvcalc: waitpid failed: %s\n", std::strerror(errno));
        std::exit(1);
    }

    if (!WIFEXITED(status))
        fault(args, "killed by a signal", status, err);
    const int code = WEXITSTATUS(status);
    if (code == 0) {
        if (!err.empty())
            fault(args, "success with text on stderr", code, err);
    } else if (code == 2 || code == 3) {
        const bool one_line = err.size() > 8 && err.compare(0, 8, "qvcalc: ") == 0 &&
                              err.find('\n') == err.size() - 1;
        /* The line mode: one numbered line per bad input line. */
        bool numbered = line_mode && code == 2 && !err.empty() && err.back() == '\n';
        for (std::size_t at = 0; numbered && at < err.size(); at = err.find('\n', at) + 1)
            numbered = err.compare(at, 13, "qvcalc: line ") == 0;
        if (!one_line && !numbered)
            fault(args, "rejected without exactly one 'qvcalc: ' line on stderr", code, err);
    } else {
        fault(args, "exit status other than 0 and 2", code, err);
    }
    return 0;
}
