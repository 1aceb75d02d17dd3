/*
 * Handles paths as plain text, turning them into file-system paths only to ask the disk something;
 * the existence checks answer false when the file system reports an error.
 */
#include "core/Paths.h"

#include <system_error>

namespace gleanor {

char PathDelimiter() { return static_cast<char>(std::filesystem::path::preferred_separator); }

bool EndsWithDelimiter(const std::string& path) {
    return !path.empty() && path.back() == PathDelimiter();
}

std::string IncludeTrailingDelimiter(const std::string& path) {
    return EndsWithDelimiter(path) ? path : path + PathDelimiter();
}

std::string ExtractFileName(const std::string& path) {
    // Only the platform's own delimiter splits: on Windows "a/b.txt" comes back whole, and a path
    // ending in the delimiter gives "".
    const auto pos = path.find_last_of(PathDelimiter());
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::filesystem::path ToFsPath(const std::string& utf8Path) {
#if defined(_WIN32)
    // A path made from a plain std::string would be read in the system's code page here, garbling
    // non-ASCII names.
    return std::filesystem::u8path(utf8Path);
#else
    return std::filesystem::path(utf8Path);
#endif
}

std::string FromFsPath(const std::filesystem::path& path) {
#if defined(_WIN32)
    return path.u8string();
#else
    return path.string();
#endif
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(ToFsPath(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool DirectoryExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(ToFsPath(path), ec);
}

}  // namespace gleanor
