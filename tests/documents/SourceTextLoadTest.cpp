// Loading converts other encodings to UTF-8 itself, a piece at a time, and finds an error's line
// in the source again: the outcome must be the parser's own for a copy of the bytes, the same
// document or the same error at the same place, whatever the encoding and however the text is
// cut into pieces.

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "documents/SourceText.h"
#include "documents/XmlDocument.h"
#include "documents/XmlSerializer.h"

namespace gleanor::xml {
namespace {

// The parse options of the document component.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi;

struct StringSink : TXmlSink {
    std::string out;
    void Write(const char* data, std::size_t size) override { out.append(data, size); }
};

// The line (from 1) of `offset` in `text` and the first 40 characters of that line, written out
// plainly.
std::string PlainLocation(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    long line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            start = i + 1;
        }
    }
    if (start == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    std::string shown;
    int chars = 0;
    for (std::size_t at = start; at < text.size() && text[at] != '\n' && text[at] != '\r';) {
        if (chars++ == 40) break;
        shown += text[at++];
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
            shown += text[at++];
        }
    }
    return std::to_string(line) + "\r\n" + shown;
}

// The bytes as text the way the parser read them, for bytes that are valid in their encoding.
std::string AsUtf8(const std::string& bytes, pugi::xml_encoding encoding) {
    std::u16string units;
    std::u32string points;
    switch (encoding) {
        case pugi::encoding_latin1:
            return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                .toStdString();
        case pugi::encoding_utf16_le:
        case pugi::encoding_utf16_be:
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto a = static_cast<unsigned char>(bytes[i]);
                const auto b = static_cast<unsigned char>(bytes[i + 1]);
                units.push_back(static_cast<char16_t>(
                    encoding == pugi::encoding_utf16_le ? (b << 8 | a) : (a << 8 | b)));
            }
            return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()))
                .toStdString();
        case pugi::encoding_utf32_le:
        case pugi::encoding_utf32_be:
            for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
                char32_t c = 0;
                for (int k = 0; k < 4; ++k) {
                    const int at = encoding == pugi::encoding_utf32_le ? 3 - k : k;
                    c = (c << 8) | static_cast<unsigned char>(bytes[i + at]);
                }
                points.push_back(c);
            }
            return QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()))
                .toStdString();
        default:
            return bytes;
    }
}

// The parser's outcome for a copy of the bytes: the document as the component writes it (its
// declaration naming UTF-8, as a loaded document's does), or the error's reason, and where the
// parse stopped when `locate` (the bytes are valid in their encoding).
std::string ParserOutcome(const std::string& bytes, bool locate) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (!result) {
        std::string outcome = std::string(result.description()) + "\r\nLine: ";
        if (!locate) return outcome;
        outcome +=
            PlainLocation(AsUtf8(bytes, result.encoding),
                          static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, result.offset)));
        // A message is read as a C string: a NUL of the text ends it.
        return outcome.substr(0, outcome.find('\0'));
    }
    const pugi::xml_node declaration = doc.first_child();
    if (declaration.type() == pugi::node_declaration) {
        pugi::xml_attribute encoding = declaration.attribute("encoding");
        if (encoding && QString::fromUtf8(encoding.value())
                                .compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) != 0) {
            encoding.set_value("UTF-8");
        }
    }
    StringSink sink;
    SerializeXml(doc, sink);
    return "loaded: " + sink.out;
}

std::string ProgramOutcome(const std::string& bytes, bool locate) {
    try {
        return "loaded: " + TXMLDocument::LoadFromString(bytes)->SaveToString();
    } catch (const XmlParseError& e) {
        const std::string message = e.what();
        if (locate) return message;
        return message.substr(0, message.find("\r\nLine: ") + 8);
    }
}

std::string Units16(const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Units32(const std::u32string& text, bool bigEndian) {
    std::string bytes;
    for (const char32_t c : text) {
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>((c >> (8 * (bigEndian ? 3 - i : i))) & 0xFF);
        }
    }
    return bytes;
}

struct SourceCase {
    const char* name;
    std::string bytes;
    bool valid = true;  // valid in its encoding: the error's place is compared too
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceTextTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTextTest, LoadsAsTheParserLoadsACopy) {
    const SourceCase& c = GetParam();
    EXPECT_EQ(ProgramOutcome(c.bytes, c.valid), ParserOutcome(c.bytes, c.valid));
}

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceTextTest,
    ::testing::Values(
        SourceCase{"Empty", ""}, SourceCase{"OneByte", "<"}, SourceCase{"ThreeBytes", "<a/"},
        SourceCase{"LessThanAndNulTooShortToGuess", std::string("<\0", 2)},
        SourceCase{"NulFirst", std::string("\0<r/>", 5)},
        SourceCase{"NulInText", std::string("<r>a\0b</r>", 10)},
        SourceCase{"Utf8", "<r a=\"1\">t\xC3\xA9</r>"},
        SourceCase{"Utf8ErrorOnThirdLineWithCrLf", "<r>\r\n<a>\r\n</b></r>"},
        SourceCase{"Utf8ErrorAfterLoneCrs", "<r>\r<a>\r</b></r>"},
        SourceCase{"Utf8ErrorRightAfterACr", "<r>\r<"},
        SourceCase{"Utf8WithMarkErrorInFirstLine", "\xEF\xBB\xBF<r><a></r>"},
        SourceCase{"Utf8UnclosedAtTheEnd", "<r><a>text"},
        SourceCase{"Utf8InvalidBytes", "<r>\xFF\xFE\xC3</r>", false},
        SourceCase{"Latin1", kDeclaration + "<r>Zo\xEB</r>"},
        SourceCase{"Latin1Error", kDeclaration + "\n<r>\n\xEB<a></r>"},
        SourceCase{"Latin1NameInOtherCaseAndQuotes",
                   "<?xml version='1.0' encoding = 'LaTiN1' ?><r>\xE9</r>"},
        SourceCase{"Latin1NameNotQuiteIt",
                   "<?xml version=\"1.0\" encoding=\"latin-1\"?><r>\xE9</r>", false},
        SourceCase{"Latin1AfterAnEarlierEn",
                   "<?xml version=\"1.0\" x=\"en\" encoding=\"latin1\"?><r>\xE9</r>", false},
        SourceCase{"Latin1WithAQuestionMarkFirst",
                   "<?xml version=\"1?\" encoding=\"latin1\"?><r>\xE9</r>", false},
        SourceCase{"Utf16LeWithMark", "\xFF\xFE" + Units16(u"<r>Zo\u00EB \u20AC</r>", false)},
        SourceCase{"Utf16BeWithMark", "\xFE\xFF" + Units16(u"<r>Zo\u00EB</r>", true)},
        SourceCase{"Utf16LeWithoutMark", Units16(u"<r>a</r>", false)},
        SourceCase{"Utf16BeDeclaration", Units16(u"<?xml version=\"1.0\"?><r/>", true)},
        SourceCase{"Utf16SurrogatePair", "\xFF\xFE" + Units16(u"<r>\U0001F3B5</r>", false)},
        SourceCase{"Utf16LoneLead",
                   "\xFF\xFE" + Units16(u"<r>", false) + "\x3D\xD8" + Units16(u"a</r>", false),
                   false},
        SourceCase{"Utf16LoneTrail",
                   "\xFF\xFE" + Units16(u"<r>", false) + "\x00\xDC" + Units16(u"a</r>", false),
                   false},
        SourceCase{"Utf16OddLastByte", "\xFF\xFE" + Units16(u"<r/>", false) + "x", false},
        SourceCase{"Utf16ErrorOnSecondLine", "\xFF\xFE" + Units16(u"<r>\r\n<a></r>", false)},
        SourceCase{"Utf32LeWithMark",
                   std::string("\xFF\xFE\0\0", 4) + Units32(U"<r>\U0001F3B5</r>", false)},
        SourceCase{"Utf32BeWithoutMark", Units32(U"<r>Zo\u00EB</r>", true)},
        SourceCase{"Utf32Error", Units32(U"<r>\n</a>", false)}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts cut into pieces anywhere: a pair of UTF-16 units, a Latin-1 letter or a CR LF split by
// the end of a piece comes out as if it were whole.
TEST(Utf8StreamTest, PiecesOfAnySizeGiveTheWholeText) {
    const std::u16string text = u"<r>\r\nZo\u00EB \u20AC \U0001F3B5\r</r>";
    const std::string utf16 = Units16(text, false);
    const std::string expected =
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    for (std::size_t piece = 8; piece <= 24; ++piece) {
        TUtf8Stream stream(
            [&](std::size_t offset, char* out, std::size_t size) {
                size = std::min(size, utf16.size() - offset);
                std::memcpy(out, utf16.data() + offset, size);
                return size;
            },
            utf16.size(), TSourceEncoding::kUtf16Le, piece);
        std::string got;
        char out[5];
        for (std::size_t n; (n = stream.Next(out, sizeof out)) > 0;) got.append(out, n);
        EXPECT_EQ(got, expected) << piece;
    }
}

// Random texts built of pieces that matter to the parser and to the encodings: the outcome is
// always the parser's own (the place of an error is compared where the bytes are valid UTF-8).
TEST(SourceTextRandomTest, LoadsAsTheParserLoadsACopy) {
    const std::vector<std::string> pieces = {"<",
                                             ">",
                                             "/",
                                             "r",
                                             "a",
                                             "=",
                                             "\"",
                                             "'",
                                             "?",
                                             "!",
                                             "--",
                                             "<![CDATA[",
                                             "]]>",
                                             "&amp;",
                                             "&#13;",
                                             "\r",
                                             "\n",
                                             "\r\n",
                                             " ",
                                             "\t",
                                             "\xC3\xA9",
                                             "\xE9",
                                             "\xFF\xFE",
                                             "\xFE\xFF",
                                             std::string("\0", 1),
                                             "<?xml ",
                                             "encoding=\"latin1\"",
                                             "<r>",
                                             "</r>",
                                             "x",
                                             "\xEF\xBB\xBF"};
    std::mt19937 random(20250101);
    for (int i = 0; i < 3000; ++i) {
        std::string bytes;
        const int count = static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k) bytes += pieces[random() % pieces.size()];
        const bool valid =
            QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString() ==
                bytes &&
            bytes.find('\0') == std::string::npos && bytes.rfind("<?xm", 0) != 0;
        ASSERT_EQ(ProgramOutcome(bytes, valid), ParserOutcome(bytes, valid))
            << ::testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace gleanor::xml
