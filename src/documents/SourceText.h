#pragma once
// A document's source text as the parser reads it: its encoding, guessed by the parser's own
// rules, and the text converted to UTF-8 a piece at a time, so that a file in another encoding
// is never held twice and an error's line is found without holding the file again.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gleanor::xml {

// The encodings the parser reads.
enum class TSourceEncoding { kUtf8, kLatin1, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };

// The encoding the parser guesses for a text of `size` bytes from its first bytes (`head`, at
// least min(size, 4) of them) alone: one of UTF-16 and UTF-32 by their byte-order marks or by
// "<" in them, otherwise kUtf8, which DeclaresLatin1() may turn into Latin-1.
TSourceEncoding WideEncoding(const char* head, std::size_t size);

// Whether the parser takes the 8-bit text as Latin-1: it begins with an XML declaration whose
// encoding is "ISO-8859-1" or "latin1" (letters in any case).
bool DeclaresLatin1(const char* text, std::size_t size);

// The bytes that Latin-1 text grows by as UTF-8 (one per byte beyond ASCII).
std::size_t Latin1Growth(const char* text, std::size_t size);
// Converts the Latin-1 text in `text` (`size` bytes, with room for `growth` more after them) to
// UTF-8 where it lies.
void Latin1ToUtf8InPlace(char* text, std::size_t size, std::size_t growth);

// The text of a source as UTF-8, from its start, a piece at a time. The source is read through
// `read` (as pread(): the bytes at an offset, fewer at the end) in pieces of up to
// `piece` bytes. Code units cut by the end of a piece are joined; a unit that cannot be
// converted (a lone surrogate, bytes left over at the end) is dropped, as the parser does.
class TUtf8Stream {
public:
    using TRead = std::function<std::size_t(std::size_t offset, char* out, std::size_t size)>;

    TUtf8Stream(TRead read, std::size_t size, TSourceEncoding encoding,
                std::size_t piece = std::size_t{1} << 20);

    // The next bytes of the text into `out` (room for at least 4); 0 at its end.
    std::size_t Next(char* out, std::size_t room);

private:
    bool Fill();

    TRead read_;
    std::size_t size_;
    TSourceEncoding encoding_;
    std::vector<char> raw_;  // source bytes read and not yet converted, from rawAt_
    std::size_t rawAt_ = 0;
    std::size_t rawEnd_ = 0;
    std::size_t offset_ = 0;  // of the next source byte to read
};

// The line (from 1) of the UTF-8 offset `offset` in the text `open()` gives afresh each time it
// is called, and the first 40 characters of that line (a byte-order mark at the text's start
// left out). A line ends at LF, at CR LF or at a CR alone.
std::pair<long, std::string> LocateInText(const std::function<TUtf8Stream()>& open,
                                          std::size_t offset);

}  // namespace gleanor::xml
