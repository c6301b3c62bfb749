// Line-oriented text file helpers shared by the three model files: opening
// with a message that names the file and the reason, reading one line at a
// time (any line end), splitting fields and converting numbers with a
// message that names file, line and field.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace nuv::textio {

// The longest line any of the model files may hold. The widest legitimate line
// (an output row at full table capacity) is about 20,000 characters; a longer
// line is refused instead of growing memory with it.
inline constexpr size_t kMaxLineLength = 1u << 20;

// A bad value is echoed in messages with at most this many characters.
inline constexpr size_t kMaxEcho = 40;

// "Cannot open <file> for reading: <reason>" and the like, from errno.
std::string OpenFailure(const std::string& fileName, const char* what, int err);

// EInOutError "<file> is a folder, not a file" or "<file> is not a regular
// file" when the name exists and is a folder, a pipe or a device; nothing when
// it is a regular file or missing (opening then reports what is wrong).
void RequireRegularFile(const std::string& fileName);

// EInOutError when a name given for a file to write ends with '/', which
// names a folder (the system would answer "Is a directory" even where there
// is none).
void RequireFileName(const std::string& fileName);

// fopen that throws EInOutError naming the file and the reason. A mode that
// reads ("r", "r+") first requires a regular file, so that a pipe or device
// never blocks or feeds the readers.
std::FILE* OpenOrThrow(const std::string& fileName, const char* mode, const char* what);

// Passes over a UTF-8 byte-order mark at the file's current position.
void SkipByteOrderMark(std::FILE* f);

// Reads the next line without its line end ("\n", "\r\n" or a lone "\r") into
// `line`. False at the end of the file with nothing read. Throws EInOutError
// on a read failure, and EConvertError naming the file and `lineNo` (the
// number of the line being read) for a NUL byte or a line longer than
// kMaxLineLength.
bool ReadLine(std::FILE* f, std::string& line, const std::string& fileName, long lineNo);

// Writes `data` whole; EInOutError naming the file when the system refuses.
void WriteAll(std::FILE* f, std::string_view data, const std::string& fileName);

// The text trimmed of surrounding blanks (spaces, tabs and control characters).
std::string_view Trim(std::string_view s);

bool IsBlankLine(std::string_view s);

// Up to `n` characters from `pos` (fewer at the line end).
std::string_view Field(std::string_view line, size_t pos, size_t n);

// The next blank-delimited word from `pos`; `pos` moves past it. Empty at the line end.
std::string_view NextWord(std::string_view line, size_t& pos);

// The trimmed text, cut to kMaxEcho characters with "..." when longer, for messages.
std::string Echo(std::string_view text);

// "Error reading <file>, line <n>" (", field <f>" when f > 0): the start of
// every message about a place in a file.
std::string Where(const std::string& fileName, long line, int field = 0);

// Converts `text` or throws EConvertError naming the file, line and field. A
// value that is not finite (NAN, INF, or too large for a double) is refused.
double ToNumber(std::string_view text, const std::string& fileName, long line, int field);

// Writes a whole text file so that a failure never leaves a half-written file
// in place of a good one. A symbolic link is followed: the file it points to is
// replaced and the link stays. The new text goes to a temporary file beside the
// target (made under a fresh name, O_EXCL) that replaces it only once completely
// written; where the folder cannot take a temporary file but the file itself is
// writable, the file is rewritten in place and put back as it was if that
// fails. Only a regular file is ever replaced: a character device (/dev/null, a
// terminal) or a named pipe is written into directly (a pipe nobody reads is
// refused), a folder or any other kind of file is refused. Messages name
// `fileName`, never the temporary file.
void WriteFileReplacing(const std::string& fileName, std::string_view contents);

}  // namespace nuv::textio
