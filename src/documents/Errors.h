#pragma once
// The program's error model: every failure is an exception whose what() is the exact text the
// user sees, and whose kind() names the kind of error for the "Application Error" box.

#include <new>
#include <stdexcept>
#include <string>

namespace gleanor {

// Base of every error the program raises itself.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Name of the kind of error, shown with the message when start-up fails.
    virtual const char* kind() const noexcept { return "Error"; }

    // The file the error concerns, as its exact path bytes; "" when it concerns no one file.
    const std::string& file() const noexcept { return file_; }
    // Names the file the error concerns, unless a file is named already (the innermost wins).
    void SetFile(const std::string& path) {
        if (file_.empty()) file_ = path;
    }

    // Where in that file the error lies, as a line the user reads ("Start row: 12"); "" when
    // not known.
    const std::string& where() const noexcept { return where_; }
    // Says where in the file the error lies, unless that is said already (the innermost wins).
    void SetWhere(const std::string& where) {
        if (where_.empty()) where_ = where;
    }

private:
    std::string file_;
    std::string where_;
};

#define GLEANOR_DECLARE_ERROR(Name, Base)                            \
    class Name : public Base {                                       \
    public:                                                          \
        using Base::Base;                                            \
        const char* kind() const noexcept override { return #Name; } \
    }

// An XML file that cannot be read or is not well-formed.
GLEANOR_DECLARE_ERROR(XmlParseError, Error);
// An XML document that cannot be written to its file.
GLEANOR_DECLARE_ERROR(XmlSaveError, Error);
// A node that cannot be read the way a binding asks (for instance, not a single text node).
GLEANOR_DECLARE_ERROR(XmlNodeError, Error);
// A root element whose name is not the one the binding expects.
GLEANOR_DECLARE_ERROR(InterfaceNotSupportedError, Error);
// A value that cannot be converted to the type asked for.
GLEANOR_DECLARE_ERROR(VariantTypeCastError, Error);
// A number that does not fit the type asked for.
GLEANOR_DECLARE_ERROR(VariantOverflowError, Error);
// A text that is not a valid number for a conversion.
GLEANOR_DECLARE_ERROR(ConvertError, Error);
// A file that cannot be created or replaced.
GLEANOR_DECLARE_ERROR(FileCreateError, Error);
// A path the program refuses to write to.
GLEANOR_DECLARE_ERROR(UnsafePathError, Error);
// Memory ran out while a file was read or worked on.
GLEANOR_DECLARE_ERROR(OutOfMemoryError, Error);

// The message of the error for a file that does not fit in memory.
inline constexpr const char kFileTooLargeMessage[] =
    "Cannot read the file: it is too large for the memory available";

// The error for the file at `path` when memory runs out while it is read or worked on.
inline OutOfMemoryError FileTooLargeError(const std::string& path) {
    OutOfMemoryError error(kFileTooLargeMessage);
    error.SetFile(path);
    return error;
}

// Runs `work` on the file at `path` and returns its result. An Error it raises is made to name
// the file (unless it names one already), and running out of memory (std::bad_alloc) becomes
// FileTooLargeError(path), so that the user learns which of many files failed and why.
template <class Work>
decltype(auto) NamingFile(const std::string& path, Work&& work) {
    try {
        return work();
    } catch (Error& e) {
        e.SetFile(path);
        throw;
    } catch (const std::bad_alloc&) {
        throw FileTooLargeError(path);
    }
}

}  // namespace gleanor
