#pragma once
// Shared by the fuzz targets: the input is written to a file that the program's own loaders then
// read, exactly as they read a user's file, and the same bytes are loaded from memory as well;
// both loads must end the same way, and a load error must name the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "documents/XmlDocument.h"

namespace gleanor::fuzz {

// Stops the run, so that libFuzzer keeps the input, when `condition` does not hold.
inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// The file every input of this process is written to; removed when the process ends.
inline const std::string& InputPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder && *folder ? folder : "/tmp") + "/gleanor-fuzz-" +
                           std::to_string(getpid()) + "_labels.xml";
        std::atexit([] { unlink(InputPath().c_str()); });
        return name;
    }();
    return path;
}

// Writes the input to InputPath() and returns that path.
inline const std::string& WriteInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot create the input file");
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        Check(n > 0, "cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
}

// Loads the input with `load` (a loader of the program, given a path) from its file, and the
// same bytes from memory bound to `rootName`; checks that both end alike (the same document,
// or the same message) and that a load error names the file. Returns the loaded root, or
// nothing when the load failed.
template <class Load>
auto LoadChecked(const std::uint8_t* data, std::size_t size, const char* rootName, Load load)
    -> decltype(load(std::string())) {
    const std::string& path = WriteInput(data, size);
    std::string fromMemory;
    try {
        const xml::DocumentPtr doc = xml::TXMLDocument::LoadFromString(
            std::string(reinterpret_cast<const char*>(data), size));
        xml::BindRoot(*doc, rootName);
        fromMemory = "loaded: " + doc->SaveToString();
    } catch (const Error& e) {
        Check(e.file().empty(), "text loaded from memory names a file");
        fromMemory = e.what();
    }
    try {
        auto root = load(path);
        Check(fromMemory == "loaded: " + root->OwnerDocument()->SaveToString(),
              "the file loaded, and the same bytes from memory did not, or to another document");
        return root;
    } catch (const Error& e) {
        Check(e.file() == path, "a load error does not name its file");
        Check(fromMemory == e.what(), "the file and the same bytes from memory fail differently");
    }
    return nullptr;
}

}  // namespace gleanor::fuzz
