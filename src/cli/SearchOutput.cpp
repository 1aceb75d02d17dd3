#include "cli/SearchOutput.h"

#include <string_view>
#include <utility>

#include "core/ErrorBoxText.h"
#include "core/ResultsExport.h"

namespace gleanor::cli {

namespace {
// Lines gather until this much waits, then go out in one write.
constexpr std::size_t kWriteAt = std::size_t{256} << 10;
}  // namespace

TSearchOutput::TSearchOutput(std::ostream& out, std::function<void()> written)
    : out_(out), written_(std::move(written)) {
    buffer_.reserve(kWriteAt + (kWriteAt >> 2));
}

void TSearchOutput::Header() {
    const std::vector<std::string>& headers = ResultsGridHeaders();
    for (std::size_t c = 0; c < headers.size(); ++c) {
        if (c) buffer_ += '\t';
        buffer_ += headers[c];
    }
    buffer_ += '\n';
}

void TSearchOutput::FileRows(const TResultsGrid& rows) {
    const std::size_t n = rows.RowCount();
    if (n == 0) return;
    // The rows are all of one file: its number and path are the same in each.
    prefix_ = std::to_string(std::size_t{rows.File(0)} + 1);
    prefix_ += '\t';
    prefix_ += TextFileCell(DisplayText(std::string(rows.Cell(1, 0))));
    prefix_ += '\t';
    for (std::size_t r = 0; r < n; ++r) {
        buffer_ += prefix_;
        for (std::size_t c = 2; c < TResultsGrid::kColumns; ++c) {
            AppendTextFileCell(buffer_, rows.Cell(c, r));
            buffer_ += c + 1 < TResultsGrid::kColumns ? '\t' : '\n';
        }
        if (buffer_.size() >= kWriteAt) Write();
    }
}

void TSearchOutput::Write() {
    if (buffer_.empty()) return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    written_();
}

void TSearchOutput::Flush() {
    Write();
    out_.flush();
    written_();
}

}  // namespace gleanor::cli
