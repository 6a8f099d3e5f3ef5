#pragma once
// Byte codecs of the wire protocol as the loopback servers see it: Base64,
// percent-encoding, form texts and gzip bodies. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/AsciiCase.h"

namespace testserver {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: only the standard alphabet, length a multiple of 4, padding only at
// the end. Anything else gives none, so a sloppy encoder is noticed.
std::optional<std::string> base64Decode(std::string_view text);

// Every byte that is not an ASCII letter or digit becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view bytes);

// A JSON string literal of `text`: quotes, backslashes and control characters
// escaped, every other byte as it is.
std::string jsonQuoted(std::string_view text);
// "%XX" becomes its byte; with plusIsSpace a "+" becomes a space (form and
// query rules). A malformed escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace = true);

// Splits "a=1&b=2&" into decoded pairs; empty pieces are skipped and a piece
// without "=" gives an empty value.
Pairs parseForm(std::string_view text);
// The first value of `name` in `pairs`, if any.
std::optional<std::string> findValue(const Pairs& pairs, std::string_view name);

// One part of a multipart/form-data body.
struct FormPart {
  std::vector<std::string> headerLines;  // as sent, in order, without their CR LF
  std::string name;                      // the disposition's "name"; empty when none
  std::optional<std::string> filename;   // the disposition's "filename", when given
  std::string body;                      // the raw bytes between the blank line and the next delimiter

  // The value of the header line `header` (name compared without case),
  // blanks around it dropped.
  std::optional<std::string> header(std::string_view header) const;
};
using FormParts = std::vector<FormPart>;

// The "boundary" parameter of a multipart Content-Type value, unquoted; a
// comma may stand for the semicolon after the media type.
std::optional<std::string> multipartBoundary(std::string_view contentType);
// The parts in order. Strict, so a sloppy encoder is noticed: the body must
// begin with the delimiter, every part must have its blank line and end at
// CR LF and a delimiter, and the closing delimiter must end the body (one
// CR LF may follow), or, after at least one part, the bare delimiter without
// its "--". None otherwise.
std::optional<FormParts> parseMultipart(std::string_view body, std::string_view boundary);
// The first part named `name`, if any.
const FormPart* findPart(const FormParts& parts, std::string_view name);

// gzip wrapper (zlib windowBits 31).
std::string gzipCompress(std::string_view bytes);
std::optional<std::string> gzipDecompress(std::string_view bytes);
// A valid gzip header followed by a deflate stream no inflater accepts.
std::string corruptGzip();

using platform::text::equalsIgnoringAsciiCase;

}  // namespace testserver
