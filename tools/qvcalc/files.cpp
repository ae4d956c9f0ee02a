/* qvcalc's file output: atomic whole-file writes, directories, XML escaping.
 * SPDX-License-Identifier: MIT */
#include "files.h"

#include "qvcalc_parse.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvcalc {

namespace {

/* Writes every byte to fd; 0 or the errno of the failure. */
int write_all(int fd, const std::string &content)
{
    const char *p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop advances by what was taken: of 10
        // bytes with 4 accepted, the next call starts at p + 4 with 6 left. A call interrupted by
        // a signal (EINTR) is simply repeated.
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

/* The file a path names: a symbolic link followed (also one whose target does not exist yet). */
std::string resolved(const std::string &path)
{
    // lstat looks at the link itself, where stat would report what it points to. A path that does
    // not exist, or is no link, comes back unchanged.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // realpath follows the whole chain of links but fails when the final target is missing;
    // readlink below then takes a single step. The buffer is malloc'ed because of the nullptr
    // argument, so it is freed here.
    if (char *real = realpath(path.c_str(), nullptr)) {
        std::string r = real;
        std::free(real);
        return r;
    }
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return path;
    std::string link(buf, static_cast<std::size_t>(n));
    // A relative link target counts from the directory of the link, not from the working
    // directory: a link "out/plot" holding "new.svg" names "out/new.svg". Absolute targets stay as
    // they are.
    const std::size_t slash = path.find_last_of('/');
    if (link[0] != '/' && slash != std::string::npos)
        link = path.substr(0, slash + 1) + link;
    return link;
}

} // namespace

bool write_file_atomic(const std::string &path, const std::string &content, std::string *error)
{
    /* A symbolic link is followed (the file it names is replaced, the link stays); a target that
     * exists but is no regular file (/dev/stdout, a pipe) is written in place, never renamed over. */
    const std::string target = resolved(path);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        // The first error is the one reported: a failing close() counts only if the writing went
        // well, since some write errors surface only at close.
        int err = fd < 0 ? errno : write_all(fd, content);
        if (fd >= 0 && close(fd) != 0 && err == 0)
            err = errno;
        if (err != 0)
            *error = std::strerror(err);
        return err == 0;
    }
    /* The temporary sits beside the target, so that rename() is atomic (one file system). */
    std::string tmpl = target + ".tmpXXXXXX";
    // mkstemp replaces the X's inside tmpl itself, so from here on tmpl holds the real name for
    // rename and remove.
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    /* mkstemp creates 0600; a plot or cache is an ordinary file: 0666 less the umask. */
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    int err = write_all(fd, content);
    if (close(fd) != 0 && err == 0)
        err = errno;
    // The rename comes after a successful close, so a partly written file never takes the target's
    // place.
    if (err == 0 && std::rename(tmpl.c_str(), target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        std::remove(tmpl.c_str());
        *error = std::strerror(err);
        return false;
    }
    return true;
}

// Probes with the same mkstemp call the real write uses, so the directory's permissions are what
// is tested for a regular file. The answer holds for this moment; a later write can still fail,
// for example on a full disk.
bool writable_place(const std::string &path)
{
    const std::string target = resolved(path);
    struct stat st {};
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (access(target.c_str(), W_OK) == 0)
            return true;
        std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", shown(path, 1024).c_str(), std::strerror(errno));
        return false;
    }
    std::string tmpl = target + ".tmpXXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        std::fprintf(stderr, "qvcalc: cannot write '%s': %s\n", shown(path, 1024).c_str(), std::strerror(errno));
        return false;
    }
    close(fd);
    std::remove(tmpl.c_str());
    return true;
}

bool stdout_failure_reported = false;

bool read_lines(const std::string &path, std::size_t max_line, bool missing_ok, std::vector<std::string> *lines,
                std::string *error)
{
    lines->clear();
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (in == nullptr) {
        // Only ENOENT is forgiven; a file that exists but cannot be opened remains an error even
        // with missing_ok.
        if (missing_ok && errno == ENOENT)
            return true;
        *error = std::string("cannot read '").append(shown(path, 1024)).append("': ").append(std::strerror(errno));
        return false;
    }
    std::string line;
    bool ok = true;
    // c is an int so that EOF stays distinct from the byte 0xff.
    for (int c; (c = std::getc(in)) != EOF;) {
        if (c == '\n') {
            lines->push_back(line);
            line.clear();
            continue;
        }
        // Tested before the character is added, so a line of exactly max_line characters passes:
        // with a limit of 3, "abc" is accepted and the "d" of "abcd" is refused. Lines read before
        // that remain in *lines.
        if (line.size() >= max_line) {
            *error = std::string("'").append(shown(path, 1024)).append("' line ").append(std::to_string(lines->size() + 1));
            error->append(" is longer than ").append(std::to_string(max_line)).append(" characters: not a file of this kind");
            ok = false;
            break;
        }
        line += static_cast<char>(c);
    }
    // getc returns EOF for the end of the file and for a read error alike; ferror tells them
    // apart.
    if (ok && std::ferror(in)) {
        *error = std::string("cannot read '").append(shown(path, 1024)).append("': ").append(std::strerror(errno));
        ok = false;
    }
    if (ok && !line.empty())
        lines->push_back(line); /* a last line without its newline: the caller's rules judge it */
    std::fclose(in);
    return ok;
}

bool append_file(const std::string &path, const std::string &text, std::string *error)
{
    errno = 0;
    std::FILE *out = std::fopen(path.c_str(), "a");
    if (out == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    // stdio buffers the text, so a full disk may show only when fclose flushes it; both results
    // are therefore checked. EIO stands in below when a failure left no errno.
    const bool wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    int err = wrote ? 0 : errno;
    if (std::fclose(out) != 0 && err == 0)
        err = errno;
    if (!wrote || err != 0) {
        *error = std::strerror(err != 0 ? err : EIO);
        return false;
    }
    return true;
}

bool make_directories(const std::string &path, std::string *error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        *error = std::strerror(ENOTDIR);
        return false;
    }
    // The search starts before the last character so that a trailing slash is not taken for the
    // separator: "a/b/" yields the parent "a". A slash at position 0 is the root, which needs no
    // creating.
    const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash), error))
        return false;
    // EEXIST is accepted because another process may create the directory between the stat above
    // and this call.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string xml_escape(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The continue statements belong to the for loop, so an escaped character skips the UTF-8
        // checks below.
        switch (c) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        default: break;
        }
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n')
                out += "\xef\xbf\xbd";
            else
                out += static_cast<char>(c);
            continue;
        }
        /* A well-formed UTF-8 sequence passes; anything else becomes U+FFFD. */
        const int len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k)
            ok = (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xc0) == 0x80;
        if (ok && len == 3) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xe0 && d < 0xa0) && !(c == 0xed && d >= 0xa0); /* overlong, surrogates */
            ok = ok && !(c == 0xef && d == 0xbf && static_cast<unsigned char>(s[i + 2]) >= 0xbe);
        }
        if (ok && len == 4) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xf0 && d < 0x90) && !(c == 0xf4 && d >= 0x90);
        }
        if (ok) {
            out.append(s, i, static_cast<std::size_t>(len));
            i += static_cast<std::size_t>(len) - 1;
        } else {
            // One byte is consumed here, and the scan resumes at the next: 0xe2 followed by "("
            // becomes U+FFFD and then "(", so valid text after a broken sequence survives.
            out += "\xef\xbf\xbd";
        }
    }
    return out;
}

} // namespace qvcalc
