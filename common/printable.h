// Bytes from outside the program (file names, a file's own bytes, option
// values, the environment, a library's or a child's words) as a message may
// show them: a terminal must never take them for its own control sequences,
// and a message must stay on one line.
//
// Printable ASCII and well-formed UTF-8 characters (Japanese included) are
// kept as they are, the backslash too, so a Windows path reads as typed.
// Everything else is written as C escapes, byte by byte: "\n", "\r" and "\t"
// for those three, "\xHH" (two lower-case hex digits) for every other byte:
// the C0 controls and DEL, the C1 controls U+0080 to U+009F, the line and
// paragraph separators and the bidirectional embeddings, overrides and
// isolates (which reorder what follows them on the line), and every byte
// that is not part of a well-formed UTF-8 character. What comes out is
// printable, so it passes through unchanged again.
#pragma once

#include <string>
#include <string_view>

namespace sszek {

std::string printable(std::string_view bytes);

}  // namespace sszek
