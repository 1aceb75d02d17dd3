#pragma once
// Paths are UTF-8 std::string throughout the program; these helpers hold the delimiter rule and
// the few file-system questions the program asks.

#include <filesystem>
#include <string>

namespace gleanor {

// The platform's path delimiter: '/' on Linux, '\\' on Windows.
char PathDelimiter();

// True when the text ends in the path delimiter.
bool EndsWithDelimiter(const std::string& path);

// The text with the delimiter appended when it does not end in one; "" gives the delimiter alone.
std::string IncludeTrailingDelimiter(const std::string& path);

// The part of the path after its last delimiter (the whole text when it has none).
std::string ExtractFileName(const std::string& path);

// A UTF-8 path as a file-system path, and back.
std::filesystem::path ToFsPath(const std::string& utf8Path);
std::string FromFsPath(const std::filesystem::path& path);

// True when a file (not a folder) exists at the path; "" names no file.
bool FileExists(const std::string& path);

// True when a folder exists at the path.
bool DirectoryExists(const std::string& path);

}  // namespace gleanor
