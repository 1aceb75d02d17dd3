/*
 * Parses exported files strictly, so that a test compares plain strings and any breach of the
 * format ends in an exception from Broken. ReadTextFile walks the bytes by hand, while
 * ReadResultsDocument collects attributes and texts from a stream of XML events. WellFormedText
 * works out the expected side of the comparison: given the bytes put into an export, it returns
 * the text that should be read back.
 */
#include "support/ResultsReaders.h"

#include <unicode/ustring.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <stdexcept>

namespace gleanor::test {

namespace {

[[noreturn]] void Broken(const std::string& how) { throw std::runtime_error(how); }

}  // namespace

std::vector<std::vector<std::string>> ReadTextFile(std::string_view bytes) {
    std::vector<std::vector<std::string>> lines;
    if (bytes.substr(0, 3) != "\xEF\xBB\xBF") Broken("no byte-order mark");
    std::size_t i = 3;
    std::vector<std::string> line;
    std::string field;
    while (i < bytes.size()) {
        // Quotes count only at the start of a field. The field "a""b" gives a"b, and whatever
        // follows the closing quote other than a tab or CR LF is refused below.
        if (bytes[i] == '"') {
            for (++i;; ++i) {
                if (i >= bytes.size()) Broken("a quoted field runs to the end");
                if (bytes[i] != '"') {
                    field += bytes[i];
                } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < bytes.size() && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n') {
                field += bytes[i++];
            }
        }
        // At the end of the bytes substr gives an empty view rather than throwing, so a last field
        // without a line end falls through to Broken. A lone CR or LF does too.
        if (bytes.substr(i, 1) == "\t") {
            line.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (bytes.substr(i, 2) == "\r\n") {
            line.push_back(std::move(field));
            field.clear();
            lines.push_back(std::move(line));
            line.clear();
            i += 2;
        } else {
            Broken("a field ends in something else than a tab or CR LF at byte " +
                   std::to_string(i));
        }
    }
    // Catches bytes that stop right after a tab, where the loop ends with a line still open.
    if (!line.empty() || !field.empty()) Broken("the last line has no CR LF");
    return lines;
}

ReadResults ReadResultsDocument(const std::string& bytes) {
    ReadResults back;
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Where character data goes at the moment; null drops it.
    std::string* text = nullptr;
    const auto attribute = [&reader](const char* name) {
        return reader.attributes().value(QLatin1String(name)).toString().toStdString();
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QString name = reader.name().toString();
                // Cleared before the push_back below, which may move the hits and leave a pointer
                // into them dangling.
                text = nullptr;
                if (name == "zoeklabel") {
                    back.datum = attribute("datum");
                    back.found = attribute("found");
                } else if (name == "naam") {
                    text = &back.naam;
                } else if (name == "resultaten") {
                    back.resultaten = true;
                } else if (name == "bestand") {
                    back.hits.push_back({attribute("startrij"), attribute("eindrij"),
                                         attribute("starttijd"), attribute("eindtijd"), "", ""});
                } else if (name == "filenaam" && !back.hits.empty()) {
                    text = &back.hits.back().filenaam;
                } else if (name == "tekst" && !back.hits.empty()) {
                    text = &back.hits.back().tekst;
                }
                break;
            }
            case QXmlStreamReader::Characters:
                // The reader may deliver one text in several pieces, so they are appended.
                if (text) *text += reader.text().toString().toStdString();
                break;
            case QXmlStreamReader::EndElement:
                // Keeps the white space between elements out of the text just closed.
                text = nullptr;
                break;
            default:
                break;
        }
    }
    // The loop also ends on a parse error, so what was gathered until then is discarded here.
    if (reader.hasError()) {
        Broken("not well-formed: " + reader.errorString().toStdString() + " at offset " +
               std::to_string(reader.characterOffset()));
    }
    return back;
}

std::string WellFormedText(std::string_view bytes) {
    // One unit per byte is enough, as no UTF-8 sequence decodes to more UTF-16 units than it has
    // bytes; the extra one is for the terminating null.
    std::u16string units(bytes.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(units.data(), static_cast<int32_t>(units.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) Broken(std::string("ICU could not decode: ") + u_errorName(status));
    // Not fromUtf16(), which would take a leading U+FFFE for a byte-order mark.
    QString text(reinterpret_cast<const QChar*>(units.data()), length);
    // Goes by UTF-16 units: surrogates match none of the tests, so characters beyond U+FFFF stay
    // whole.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            c = QChar(0xFFFD);
        }
    }
    return text.toStdString();
}

}  // namespace gleanor::test
