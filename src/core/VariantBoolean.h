#pragma once
// Converting a text value (such as the `use` attribute of the settings) to a Boolean the way a
// variant conversion does: "true"/"false" in any letter case, or a number (zero is false).

#include <optional>
#include <string>

namespace gleanor {

// The Boolean value of `value`. Throws VariantTypeCastError "Could not convert variant of type
// (Null) into type (Boolean)" when the value is missing, and the same with (OleStr) when it is
// empty or any other text.
bool VariantToBoolean(const std::optional<std::string>& value);

}  // namespace gleanor
