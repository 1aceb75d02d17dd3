/*
 * Works out the encoding of XML source from its first bytes and its declaration, turns it into
 * UTF-8, and finds the line that a byte of that UTF-8 text lies in. Latin-1 text held in memory is
 * converted in place: Latin1Growth tells how much room is needed, and Latin1ToUtf8InPlace then
 * fills it. TUtf8Stream converts piece by piece instead, pulling bytes through its read function
 * and carrying a cut code unit over to the next piece. LocateInText reads such streams through
 * TCursor, opening a fresh one for each pass because a stream only runs forwards.
 */
#include "documents/SourceText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace gleanor::xml {

namespace {

// The four white-space characters of XML; unlike the C library's isspace, no form feed, no
// vertical tab and no locale.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters the parser allows in the name of an encoding: letters, digits, "_", ":", "-",
// "." and every byte beyond ASCII.
bool IsNameCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.' || c >= 0x80;
}

// `lower` must be given in lower case, because only the text is folded.
bool EqualsFolded(const unsigned char* text, std::size_t length, const char* lower) {
    if (std::strlen(lower) != length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char want = lower[i];
        // Letters in any case; digits and "-" exactly.
        const bool letter = want >= 'a' && want <= 'z';
        // Setting the bit 0x20 turns 'I' (0x49) into 'i' (0x69). Only the two cases of a letter
        // can give a lower-case letter this way, so no other character passes for one.
        if ((letter ? (text[i] | ' ') : text[i]) != static_cast<unsigned char>(want)) return false;
    }
    return true;
}

// The name given by the declaration's encoding attribute, found as the parser finds it: the
// first "en" after "<?xml " begins it, and a "?" before that ends the search.
bool DeclaredEncoding(const unsigned char* data, std::size_t size, const unsigned char*& name,
                      std::size_t& length) {
    // The size is checked first, since the comparison and data[5] need six bytes.
    if (size < 6 || std::memcmp(data, "<?xml", 5) != 0 || !IsSpace(data[5])) return false;
    for (std::size_t i = 6; i + 1 < size; ++i) {
        if (data[i] == '?') return false;
        if (data[i] != 'e' || data[i + 1] != 'n') continue;
        std::size_t at = i;
        for (const char c : std::string_view("encoding")) {
            // An "en" that does not begin "encoding" ends the search with no result; later ones
            // are not tried.
            if (at >= size || data[at] != static_cast<unsigned char>(c)) return false;
            ++at;
        }
        while (at < size && IsSpace(data[at])) ++at;
        if (at >= size || data[at] != '=') return false;
        ++at;
        while (at < size && IsSpace(data[at])) ++at;
        // At the end of the data the quote falls back to an apostrophe, but the next line gives up
        // before it is compared.
        const unsigned char quote = at < size && data[at] == '"' ? '"' : '\'';
        if (at >= size || data[at] != quote) return false;
        ++at;
        const std::size_t start = at;
        while (at < size && IsNameCharacter(data[at])) ++at;
        // The closing quote must be the same as the opening one. A name cut off by the end of the
        // data or holding a character not allowed fails here, while an empty name (encoding="") is
        // found with length 0.
        if (at >= size || data[at] != quote) return false;
        name = data + start;
        length = at - start;
        return true;
    }
    return false;
}

// Appends the UTF-8 form of `c` at `out`, as the parser writes it: one to three bytes below
// U+10000, four above (whatever the value); returns the end.
char* PutCharacter(char* out, std::uint32_t c) {
    // The room at `out` is not checked here: callers keep four bytes free, or two for Latin-1,
    // whose characters never need more.
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        return out + 1;
    }
    if (c < 0x800) {
        // For U+00E9, 0xE9 >> 6 is 3 and gives 0xC3; the low six bits, 0x29, give 0xA9.
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return out + 2;
    }
    if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return out + 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return out + 4;
}

// Put together byte by byte, so `at` needs no alignment and the machine's own byte order does not
// matter. The caller makes sure that two bytes are there.
std::uint32_t Unit16(const unsigned char* at, bool bigEndian) {
    return bigEndian ? (std::uint32_t{at[0]} << 8 | at[1]) : (std::uint32_t{at[1]} << 8 | at[0]);
}

// Each byte is widened before its shift: as an int, a first byte of 0x80 or more would be shifted
// into the sign bit.
std::uint32_t Unit32(const unsigned char* at, bool bigEndian) {
    return bigEndian ? (std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                        std::uint32_t{at[2]} << 8 | at[3])
                     : (std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 |
                        std::uint32_t{at[1]} << 8 | at[0]);
}

}  // namespace

// The order of the tests matters: the UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16
// one, FF FE, and "<" with three zero bytes begins like "<" in UTF-16, so the longer patterns come
// first. Fewer than four bytes count as UTF-8. The mark itself is not removed here.
TSourceEncoding WideEncoding(const char* head, std::size_t size) {
    if (size < 4) return TSourceEncoding::kUtf8;
    const auto* d = reinterpret_cast<const unsigned char*>(head);
    if (d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF) return TSourceEncoding::kUtf32Be;
    if (d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0) return TSourceEncoding::kUtf32Le;
    if (d[0] == 0xFE && d[1] == 0xFF) return TSourceEncoding::kUtf16Be;
    if (d[0] == 0xFF && d[1] == 0xFE) return TSourceEncoding::kUtf16Le;
    if (d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) return TSourceEncoding::kUtf8;
    if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == '<') return TSourceEncoding::kUtf32Be;
    if (d[0] == '<' && d[1] == 0 && d[2] == 0 && d[3] == 0) return TSourceEncoding::kUtf32Le;
    if (d[0] == 0 && d[1] == '<') return TSourceEncoding::kUtf16Be;
    if (d[0] == '<' && d[1] == 0) return TSourceEncoding::kUtf16Le;
    return TSourceEncoding::kUtf8;
}

// The text must begin with the declaration itself: after a byte-order mark, or in UTF-16 or
// UTF-32, the first bytes differ and the answer is false whatever encoding is declared.
bool DeclaresLatin1(const char* text, std::size_t size) {
    if (size < 4 || std::memcmp(text, "<?xm", 4) != 0) return false;
    const unsigned char* name = nullptr;
    std::size_t length = 0;
    if (!DeclaredEncoding(reinterpret_cast<const unsigned char*>(text), size, name, length)) {
        return false;
    }
    return EqualsFolded(name, length, "iso-8859-1") || EqualsFolded(name, length, "latin1");
}

std::size_t Latin1Growth(const char* text, std::size_t size) {
    std::size_t growth = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The top bit is 1 just for bytes from 0x80 up, and each of these takes two bytes in UTF-8
        // instead of one.
        growth += static_cast<unsigned char>(text[i]) >> 7;
    }
    return growth;
}

// The buffer must have room for size + growth bytes, and `growth` must be what Latin1Growth gives
// for the same text; otherwise the two positions would not meet at the right place.
void Latin1ToUtf8InPlace(char* text, std::size_t size, std::size_t growth) {
    // From the end, so that every byte is read before its place is written.
    auto* t = reinterpret_cast<unsigned char*>(text);
    std::size_t out = size + growth;
    // Once both positions are equal, only ASCII is left before them and it is already in place.
    // For 61 E9 with growth 1, E9 becomes C3 A9 at positions 1 and 2; then both positions are 1
    // and 61 stays where it is.
    for (std::size_t in = size; in > 0 && out > in;) {
        const unsigned char c = t[--in];
        if (c < 0x80) {
            t[--out] = c;
        } else {
            t[--out] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            t[--out] = static_cast<unsigned char>(0xC0 | (c >> 6));
        }
    }
}

// A piece has at least 8 bytes, so that after the up to three bytes left from the last one there
// is still room to read more.
TUtf8Stream::TUtf8Stream(TRead read, std::size_t size, TSourceEncoding encoding, std::size_t piece)
    : read_(std::move(read)),
      size_(size),
      encoding_(encoding),
      raw_(std::max<std::size_t>(piece, 8)) {}

// Reads the next piece behind the bytes not yet converted. False means that nothing was added,
// because the source is at its end.
bool TUtf8Stream::Fill() {
    // What is left of the last piece (a cut code unit or pair) moves to the front.
    const std::size_t left = rawEnd_ - rawAt_;
    // The two ranges may overlap, hence memmove rather than memcpy.
    std::memmove(raw_.data(), raw_.data() + rawAt_, left);
    rawAt_ = 0;
    rawEnd_ = left;
    if (offset_ >= size_) return false;
    const std::size_t got =
        read_(offset_, raw_.data() + left, std::min(raw_.size() - left, size_ - offset_));
    // A read that gives nothing ends the stream even before `size_` is reached, so a source
    // shorter than announced cannot make Next loop for ever. A short read just moves on by what it
    // gave.
    offset_ = got == 0 ? size_ : offset_ + got;
    rawEnd_ += got;
    return got > 0;
}

// Returns the number of bytes written, and 0 only at the end; fewer than `room` does not mean the
// end. `room` must be at least 4: with less, a wide character would never fit, and the stream
// would end early.
std::size_t TUtf8Stream::Next(char* out, std::size_t room) {
    char* o = out;
    char* const end = out + room;
    const bool big =
        encoding_ == TSourceEncoding::kUtf16Be || encoding_ == TSourceEncoding::kUtf32Be;
    for (;;) {
        const auto* raw = reinterpret_cast<const unsigned char*>(raw_.data());
        std::size_t at = rawAt_;
        // Worked out anew in each round, since Fill moves the offset; it decides whether a lone
        // lead surrogate may still get its trail.
        const bool last = offset_ >= size_;
        switch (encoding_) {
            case TSourceEncoding::kUtf8: {
                // Bytes are copied unchecked, so one call may end in the middle of a character and
                // the next go on with the rest of it.
                const std::size_t n = std::min<std::size_t>(rawEnd_ - at, end - o);
                std::memcpy(o, raw + at, n);
                o += n;
                at += n;
                break;
            }
            case TSourceEncoding::kLatin1:
                while (at < rawEnd_ && end - o >= 2) o = PutCharacter(o, raw[at++]);
                break;
            case TSourceEncoding::kUtf16Le:
            case TSourceEncoding::kUtf16Be:
                // Room for four bytes is asked for before each character, as a surrogate pair
                // needs that many.
                while (rawEnd_ - at >= 2 && end - o >= 4) {
                    const std::uint32_t lead = Unit16(raw + at, big);
                    if (lead < 0xD800 || lead >= 0xE000) {
                        o = PutCharacter(o, lead);
                        at += 2;
                    } else if (lead < 0xDC00 && rawEnd_ - at >= 4) {
                        const std::uint32_t next = Unit16(raw + at + 2, big);
                        if (next >= 0xDC00 && next < 0xE000) {
                            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                            // 0x200 = 0x1F600.
                            o = PutCharacter(o, 0x10000 + ((lead & 0x3FF) << 10) + (next & 0x3FF));
                            at += 4;
                        } else {
                            // Only the lead is skipped; the unit after it is looked at again on
                            // its own, as it may be an ordinary character.
                            at += 2;  // a lead without its trail
                        }
                    } else if (lead < 0xDC00 && !last) {
                        break;  // its trail comes with the next piece
                    } else {
                        at += 2;  // a trail alone, or a lead at the very end
                    }
                }
                break;
            case TSourceEncoding::kUtf32Le:
            case TSourceEncoding::kUtf32Be:
                while (rawEnd_ - at >= 4 && end - o >= 4) {
                    o = PutCharacter(o, Unit32(raw + at, big));
                    at += 4;
                }
                break;
        }
        rawAt_ = at;
        // Whatever was converted is handed over before more is read. Another round comes only when
        // the piece gave nothing, for instance just half a pair.
        if (o != out) return static_cast<std::size_t>(o - out);
        if (!Fill()) return 0;  // what is left cannot be converted: dropped
    }
}

namespace {

// The bytes of a stream one at a time, with a look at the next one.
class TCursor {
public:
    explicit TCursor(TUtf8Stream stream) : stream_(std::move(stream)) {}
    // The next byte without taking it; false at the end.
    bool Peek(char& c) {
        // The buffer is refilled only when used up, so a pointer into it holds until the next Peek
        // after that.
        if (at_ == end_) {
            at_ = 0;
            end_ = stream_.Next(buffer_, sizeof buffer_);
            if (end_ == 0) return false;
        }
        c = buffer_[at_];
        return true;
    }
    // Call only after Peek has returned true; it does not check that a byte is there.
    void Take() {
        ++at_;
        ++taken_;
    }
    // Takes the bytes before the next LF or CR, until `limit` bytes are taken in all.
    void TakeToBreak(std::size_t limit) {
        char c;
        while (taken_ < limit && Peek(c)) {
            const char* const from = buffer_ + at_;
            const std::size_t n = std::min(end_ - at_, limit - taken_);
            const auto* lf = static_cast<const char*>(std::memchr(from, '\n', n));
            // The CR is sought only before the LF found, so a CR found is the earlier of the two:
            // in "ab\rcd\n" the LF is at 5 and the CR at 2, and 2 is used.
            const auto* cr = static_cast<const char*>(std::memchr(from, '\r', lf ? lf - from : n));
            const char* const found = cr ? cr : lf ? lf : from + n;
            const auto k = static_cast<std::size_t>(found - from);
            at_ += k;
            taken_ += k;
            // Stopping short of `n` means a break was found, and it is left for the caller to
            // take. Otherwise the buffer or the limit ran out, and the loop condition tells which.
            if (k < n) return;
        }
    }
    std::size_t Taken() const { return taken_; }

private:
    TUtf8Stream stream_;
    // These 64 KiB are part of the object, so LocateInText makes its cursors on the heap to keep
    // them off the stack.
    char buffer_[std::size_t{64} << 10];
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::size_t taken_ = 0;
};

constexpr int kSourceTextChars = 40;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// `offset` counts bytes of the UTF-8 text, not of the source as stored. Gives the line, counted
// from 1, and up to 40 characters from its start. `open` is called two or three times and must
// give a stream from the very beginning each time. An offset past the end gives the last line.
std::pair<long, std::string> LocateInText(const std::function<TUtf8Stream()>& open,
                                          std::size_t offset) {
    long line = 1;
    std::size_t lineStart = 0;
    {
        // A CR ends a line unless an LF follows it, so its count waits for the next byte.
        auto cursor = std::make_unique<TCursor>(open());
        bool carriageReturn = false;
        char c;
        while (cursor->Taken() < offset) {
            if (!carriageReturn) cursor->TakeToBreak(offset);
            if (cursor->Taken() >= offset || !cursor->Peek(c)) break;
            if (carriageReturn && c != '\n') {
                ++line;
                lineStart = cursor->Taken();
            }
            carriageReturn = c == '\r';
            cursor->Take();
            if (c == '\n') {
                ++line;
                lineStart = cursor->Taken();
            }
        }
        // The offset may lie right after a CR, before the loop could look further. If an LF
        // follows, the offset is at that LF and still in the old line; anything else, or the end,
        // means a new line begins here.
        if (carriageReturn && (!cursor->Peek(c) || c != '\n')) {
            ++line;
            lineStart = cursor->Taken();
        }
    }
    // A byte-order mark is no part of the user's text.
    if (lineStart == 0) {
        TUtf8Stream start = open();
        char head[64];
        std::size_t got = 0;
        // Next may give fewer than three bytes at a time, so it is asked until the mark can be
        // compared or the text ends. Marks of UTF-16 and UTF-32 also arrive as EF BB BF after
        // conversion.
        for (std::size_t n; got < 3 && (n = start.Next(head + got, sizeof head - got)) > 0;) {
            got += n;
        }
        if (got >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0) lineStart = 3;
    }
    auto cursor = std::make_unique<TCursor>(open());
    char c;
    while (cursor->Taken() < lineStart && cursor->Peek(c)) cursor->Take();
    std::string text;
    int chars = 0;
    // An empty line gives an empty text, and the line break is never included.
    while (chars < kSourceTextChars && cursor->Peek(c) && c != '\n' && c != '\r') {
        text += c;
        cursor->Take();
        // Continuation bytes belong to the character before: a character is never cut.
        while (cursor->Peek(c) && IsContinuation(c)) {
            text += c;
            cursor->Take();
        }
        ++chars;
    }
    return {line, text};
}

}  // namespace gleanor::xml
