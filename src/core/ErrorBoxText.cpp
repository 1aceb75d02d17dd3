#include "core/ErrorBoxText.h"

namespace gleanor {

std::string ErrorBoxText(const std::string& message) {
    // The last byte of a UTF-8 sequence is >= 0x80, as is the code of the character it ends, so
    // testing the byte as unsigned gives the character's answer.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

}  // namespace gleanor
