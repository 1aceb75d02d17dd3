#pragma once
// Making the main window at program start, and reporting an error that stops it.

#include <memory>
#include <ostream>

#include "app/Dialogs.h"
#include "app/mainGleanor.h"

namespace gleanor {

// Creates the main window (which runs the start-up sequence). When the start-up fails, shows the
// "Application Error" box naming the kind of error (Error::kind(), or "Exception" for any other)
// and its message, with the file or folder it concerns on a line of its own, writes the same to
// `err`, and returns null: the program then ends with exit status 1.
std::unique_ptr<TformGleanor> CreateMainWindow(IDialogs& dialogs, std::ostream& err);

}  // namespace gleanor
