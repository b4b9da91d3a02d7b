// What a terminal says of itself.
#pragma once

namespace sys {

// The columns of the terminal that standard error goes to, as the terminal gives them now; 0
// when standard error is no terminal or it does not say.
int StandardErrorColumns();

}  // namespace sys
