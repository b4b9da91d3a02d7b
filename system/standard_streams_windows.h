// Standard output and error of the Windows programs as the user reads them: a command prompt's
// console, or a file or pipe that a caller redirected them to.
#pragma once

namespace sys {

// Connects standard output and error, once, before the program writes anything; a later call
// only answers. A stream that nothing was given for (a program started from a command prompt
// gets no console of its own) is joined to the console of the command prompt, when there is
// one. A stream that is a console takes the text as UTF-16 (WriteConsoleW), converted from the
// ANSI code page that the programs' texts are in, so that the console shows each character as
// it is whatever code page the console reads (866 on a Russian Windows); a file or pipe gets the
// bytes as they are. Returns whether standard output reaches anyone: false for a program
// started from Explorer or another program's window, which then shows what it has to say in a
// window of its own.
bool ConnectStandardStreams();

}  // namespace sys
