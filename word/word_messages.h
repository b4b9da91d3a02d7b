// Word's own descriptions of the refusals that the programs can meet, for the backends that
// answer in Word's place.
#pragma once

namespace word::messages {

inline constexpr const char* kNoSuchMember =
    "The requested member of the collection does not exist.";
inline constexpr const char* kNotInTable =
    "This method or property is not available because some or all of the object does not refer "
    "to a table.";
inline constexpr const char* kNoDocument =
    "This command is not available because no document is open.";

}  // namespace word::messages
