#pragma once
// The text of the "Error" box that a failed handler shows.

#include <string>

namespace gleanor {

// The message with a full stop appended when it is not empty and its last character's code is
// greater than that of "." (a letter or digit gets one; ".", "!" or ")" do not). When the error
// concerns a file, its path follows on a line of its own, as shown (invalid UTF-8 as U+FFFD), a
// long one cut as QuotedPath() cuts it, and then, when known, where in the file it lies, on a
// line of its own too.
std::string ErrorBoxText(const std::string& message, const std::string& file = std::string(),
                         const std::string& where = std::string());

// A path as text that can be shown: its bytes as UTF-8, each invalid sequence as U+FFFD.
std::string DisplayText(const std::string& bytes);

}  // namespace gleanor
