// Loading the files of a search ahead of the caller: the same documents and errors, in order.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/ReadAhead.h"
#include "documents/Errors.h"
#include "support/RefusedThreads.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::LabelledFile;
using test::TempDir;

// Twenty files, far more than are loaded ahead, with two that do not load among them.
std::vector<std::string> WriteFiles(TempDir& dir) {
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + "_labels.xml";
        std::string content = LabelledFile("file " + std::to_string(i), {});
        if (i == 7) content = "<mijnlabels><mijnlabel></mijnlabels>";
        if (i == 8) content = "<other/>";
        paths.push_back(dir.Write(name, content));
    }
    return paths;
}

// The caller loads files too while it waits; with one loader or with many, the order holds.
TEST(ReadAheadTest, HandsOutEachFileInOrderAsLoadingItThenWouldGive) {
    TempDir dir;
    const std::vector<std::string> paths = WriteFiles(dir);
    // 9: as many as a processor count gives, but no thread to be had: the caller loads alone.
    for (const unsigned loaders : {0u, 1u, 3u, 8u, 9u}) {
        std::optional<test::RefusedThreads> refused;
        if (loaders == 9) refused.emplace();
        for (int round = 0; round < 20; ++round) {
            TReadAhead loader(paths, {}, loaders == 9 ? 0 : loaders);
            for (std::size_t i = 0; i < paths.size(); ++i) {
                SCOPED_TRACE(std::to_string(loaders) + " loaders, file " + std::to_string(i));
                if (i == 7) {
                    EXPECT_THROW(loader.Next(), XmlParseError);
                } else if (i == 8) {
                    EXPECT_THROW(loader.Next(), InterfaceNotSupportedError);
                } else {
                    EXPECT_EQ(loader.Next()->Datum(), "file " + std::to_string(i));
                }
            }
            EXPECT_THROW(loader.Next(), std::out_of_range);
        }
    }
}

TEST(ReadAheadTest, StopsWhenTheCallerStopsEarly) {
    TempDir dir;
    const std::vector<std::string> paths = WriteFiles(dir);
    // Destroyed while the loader waits for room, or while it is still loading: either must end.
    for (std::size_t taken = 0; taken < 3; ++taken) {
        TReadAhead loader(paths);
        for (std::size_t i = 0; i < taken; ++i)
            EXPECT_EQ(loader.Next()->Datum(), "file " + std::to_string(i));
    }
}

}  // namespace
}  // namespace gleanor
