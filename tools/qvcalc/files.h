/* qvcalc's file output: whole files written under a temporary name and renamed when complete,
 * and the escaping of text for XML and for one-line messages.
 * SPDX-License-Identifier: MIT */
#ifndef QVCALC_FILES_H
#define QVCALC_FILES_H

#include <cstddef>
#include <string>
#include <vector>

namespace qvcalc {

/* Writes `content` to `path` as a whole: into a new temporary file in the same directory, which
 * is renamed over `path` only once every byte is written and the file is closed without error.
 * An error or a size limit leaves `path` as it was (an existing file untouched) and no
 * temporary behind. A symbolic link is followed; a path that is no regular file (/dev/stdout,
 * a pipe) is written in place. False with *error set ("No space left on device") when it fails. */
bool write_file_atomic(const std::string &path, const std::string &content, std::string *error);

/* Creates the directory `path` and its missing parents (mode 0777 less the umask); true when it
 * exists as a directory afterwards. */
bool make_directories(const std::string &path, std::string *error);

/* Whether a file can be created at `path` (its directory exists and takes a new file): checked
 * before a long run, without touching `path` itself. Prints the one-line message when not. */
bool writable_place(const std::string &path);

/* The lines of a text file (without their newlines). False with *error set ("'PATH': Is a
 * directory") on an open or read error, or at a line longer than max_line (a file that is not
 * what it should be, such as /dev/zero, is refused rather than read until memory runs out). A
 * missing file is an error too unless missing_ok, which gives no lines. */
bool read_lines(const std::string &path, std::size_t max_line, bool missing_ok, std::vector<std::string> *lines,
                std::string *error);

/* Appends `text` to `path`, creating it; false with *error set when any of it cannot be written
 * (a missing directory, a full disk, a directory in its place). */
bool append_file(const std::string &path, const std::string &text, std::string *error);

/* Set once a failed write of the standard output has been reported, so that it is reported once. */
extern bool stdout_failure_reported;

/* Text for an XML element or attribute: & < > " ' as entities, and the bytes XML 1.0 cannot
 * carry (controls other than tab and newline, and bytes that do not form UTF-8) as U+FFFD. */
std::string xml_escape(const std::string &s);

} // namespace qvcalc

#endif /* QVCALC_FILES_H */
