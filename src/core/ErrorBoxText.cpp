#include "core/ErrorBoxText.h"

#include <QString>

#include "documents/MessageText.h"

namespace gleanor {

std::string ErrorBoxText(const std::string& message, const std::string& file,
                         const std::string& where) {
    std::string text = message;
    // The last byte of a UTF-8 sequence is >= 0x80, as is the code of the character it ends, so
    // testing the byte as unsigned gives the character's answer.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    if (!file.empty()) text += "\n" + DisplayText(QuotedPath(file));
    if (!where.empty()) text += "\n" + where;
    return text;
}

std::string DisplayText(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

}  // namespace gleanor
