#pragma once
// The text of the "Error" box that a failed handler shows.

#include <string>

namespace gleanor {

// The message with a full stop appended when it is not empty and its last character's code is
// greater than that of "." (a letter or digit gets one; ".", "!" or ")" do not).
std::string ErrorBoxText(const std::string& message);

}  // namespace gleanor
