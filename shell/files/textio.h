// Line-oriented text file helpers shared by the three model files: opening
// with a message that names the file and the reason, reading one line at a
// time (either line end), splitting fields and converting numbers with a
// message that names file, line and field.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace nuv::textio {

// "Cannot open <file> for reading: <reason>" and the like, from errno.
std::string OpenFailure(const std::string& fileName, const char* what, int err);

// fopen that throws EInOutError naming the file and the reason.
std::FILE* OpenOrThrow(const std::string& fileName, const char* mode, const char* what);

// Reads the next line without its line end ("\n" or "\r\n") into `line`.
// False at the end of the file with nothing read; EInOutError on a read failure.
bool ReadLine(std::FILE* f, std::string& line, const std::string& fileName);

// Writes `data` whole; EInOutError naming the file when the system refuses.
void WriteAll(std::FILE* f, std::string_view data, const std::string& fileName);

// The text trimmed of surrounding blanks (spaces, tabs and control characters).
std::string_view Trim(std::string_view s);

bool IsBlankLine(std::string_view s);

// Up to `n` characters from `pos` (fewer at the line end).
std::string_view Field(std::string_view line, size_t pos, size_t n);

// The next blank-delimited word from `pos`; `pos` moves past it. Empty at the line end.
std::string_view NextWord(std::string_view line, size_t& pos);

// Converts `text` or throws EConvertError naming the file, line and field.
double ToNumber(std::string_view text, const std::string& fileName, long line, int field);

// Writes a whole text file through a temporary file in the same folder that
// replaces the target only once it is completely written.
void WriteFileReplacing(const std::string& fileName, std::string_view contents);

}  // namespace nuv::textio
