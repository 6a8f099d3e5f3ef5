/*
 * Checks the text and byte codecs that the test server builds on: Base64, percent-encoding, form
 * pairs, multipart bodies and gzip. Each test calls the functions directly with literal input,
 * with no server or socket between. Decoders signal bad input through an empty optional, so many
 * checks tell "refused" from "decoded to nothing". No state is shared, so the tests can run in any
 * order.
 */
#include "tests/server/Codec.h"

#include <gtest/gtest.h>

namespace testserver {
namespace {

TEST(CodecTest, Base64RoundTripsEveryTailLength) {
  // The length is given because the bytes start with a NUL, at which a plain C string would end.
  const std::string bytes("\x00\xff\x10 binary\xfb\xef", 12);
  // Lengths 0 to 12 meet each remainder modulo three several times, so endings with no, two and
  // one padding characters all occur.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const std::string part = bytes.substr(0, n);
    const std::string text = base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64Decode(text), part) << n;
  }
  // Ten bytes are three full groups and one byte over, hence 16 characters ending in two padding
  // signs.
  EXPECT_EQ(base64Encode("{\"code\":0}"), "eyJjb2RlIjowfQ==");
}

TEST(CodecTest, Base64DecoderRefusesSloppyText) {
  // Each text breaks one rule: a length that is no multiple of four, misplaced or excess padding,
  // line breaks, spaces, the URL-safe alphabet. The one with CR LF is eight characters long, so
  // its length alone would not give it away.
  for (const char* text : {"abc", "ab=c", "a===", "ab\r\ncd==", "ab cd", "ab-_", "abc=abcd", "=abc"}) {
    EXPECT_FALSE(base64Decode(text).has_value()) << text;
  }
}

TEST(CodecTest, PercentEncodingLeavesOnlyLettersAndDigits) {
  // Even the unreserved marks - . _ ~ are escaped, a space becomes %20 rather than a plus, and hex
  // digits come out in upper case.
  EXPECT_EQ(percentEncode("aZ09+/=-._~ \xe5"), "aZ09%2B%2F%3D%2D%2E%5F%7E%20%E5");
  // Decoding is lenient: lower-case hex works, and an escape that is malformed (%zz) or cut off
  // (%4) stays in the text as it is.
  EXPECT_EQ(percentDecode("%E5%BC%A0+x%2b%zz%4"), "\xe5\xbc\xa0 x+%zz%4");
  EXPECT_EQ(percentDecode("a+b", false), "a+b");
}

TEST(CodecTest, FormSplitsAndDecodesPairs) {
  // Splitting has to come before decoding, or the %26 inside b would start a new pair. Empty
  // pieces, from the double and the trailing ampersand, give no pair, while a name without an
  // equals sign gets an empty value.
  const Pairs pairs = parseForm("a=1&b=x%26y%3D&&flag&c=a+b&");
  const Pairs expected{{"a", "1"}, {"b", "x&y="}, {"flag", ""}, {"c", "a b"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(findValue(pairs, "b"), "x&y=");
  EXPECT_FALSE(findValue(pairs, "missing").has_value());
}

TEST(CodecTest, MultipartGivesThePartsInOrderWithTheirRawBytes) {
  // Sixteen bytes with a NUL, a blank line, something close to a delimiter and a final CR LF. A
  // parser that stops at a NUL, looks for headers again or trims line ends would change them.
  const std::string file("RIFF\x00\x01\r\n\r\nx--b\r\n", 16);
  const std::string body = "--b\r\ncontent-disposition: form-data; name=\"imei\"\r\n\r\nDEV-1"
                           "\r\n--b\r\ncontent-disposition: form-data; name=\"pass\"\r\n\r\n"
                           "\r\n--b\r\ncontent-disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n" +
                           file + "\r\n--b--";
  const auto parts = parseMultipart(body, "b");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ((*parts)[0].name, "imei");
  EXPECT_EQ((*parts)[0].headerLines,
            std::vector<std::string>{"content-disposition: form-data; name=\"imei\""});
  EXPECT_EQ((*parts)[0].body, "DEV-1");
  EXPECT_FALSE((*parts)[0].filename);
  EXPECT_EQ((*parts)[1].name, "pass");
  EXPECT_EQ((*parts)[1].body, "");
  const FormPart* filePart = findPart(*parts, "f");
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(filePart->filename, "a.bin");
  // The part wrote Content-Type, so this lookup also shows that case is ignored.
  EXPECT_EQ(filePart->header("content-type"), "application/octet-stream");
  EXPECT_EQ(filePart->headerLines.size(), 2u);
  // A delimiter not preceded by CR LF is content.
  EXPECT_EQ(filePart->body, file);
  EXPECT_EQ(findPart(*parts, "missing"), nullptr);
  EXPECT_TRUE(parseMultipart(body + "\r\n", "b"));
}

TEST(CodecTest, MultipartRefusesBrokenBodies) {
  const std::string part = "\r\ncontent-disposition: form-data; name=\"a\"\r\n\r\nv";
  // The last body opens with --bx, which merely starts like the delimiter, so a prefix match is
  // not enough.
  for (const std::string& body : {
           "x--b" + part + "\r\n--b--",             // text before the first delimiter
           "--b" + part,                            // the part never ends
           std::string("--b\r\ncontent-disposition: x\r\nv\r\n--b--"),  // no blank line
           "--b" + part + "\r\n--b--trailing",      // text after the end
           std::string("--bx") + part + "\r\n--b--",  // another boundary
       }) {
    EXPECT_FALSE(parseMultipart(body, "b")) << body;
  }
  // A closing delimiter alone is accepted although it holds no part; an empty boundary is refused
  // for the same body.
  EXPECT_TRUE(parseMultipart("--b--", "b"));
  EXPECT_FALSE(parseMultipart("--b--", ""));
  EXPECT_FALSE(parseMultipart("--b", "b"));  // a bare delimiter needs a part before it
}

TEST(CodecTest, MultipartMayEndWithTheBareDelimiter) {
  const std::string body = "--b\r\ncontent-disposition: form-data; name=\"a\"\r\n\r\nv1\r\n"
                           "--b\r\ncontent-disposition: form-data; name=\"f\"; filename=\"x\"\r\n\r\n"
                           "bytes--b\r\n--b";
  const auto parts = parseMultipart(body, "b");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].body, "v1");
  EXPECT_EQ((*parts)[1].body, "bytes--b");
  // After a bare final delimiter not even CR LF may follow, unlike after the closing form with two
  // more hyphens: a delimiter with CR LF opens another part, which here never ends.
  EXPECT_FALSE(parseMultipart(body + "\r\n", "b"));
  EXPECT_FALSE(parseMultipart(body + "x", "b"));
}

TEST(CodecTest, MultipartBoundaryComesFromTheContentType) {
  EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=4c95fd1c-f1a3"), "4c95fd1c-f1a3");
  EXPECT_EQ(multipartBoundary("Multipart/Form-Data;boundary=\"q r\""), "q r");
  // A comma is taken as the separator as well as a semicolon, and the value ends at the next
  // semicolon.
  EXPECT_EQ(multipartBoundary("multipart/form-data, boundary=4c95fd1c-f1a3"), "4c95fd1c-f1a3");
  EXPECT_EQ(multipartBoundary("multipart/form-data,boundary=x; charset=UTF-8"), "x");
  EXPECT_FALSE(multipartBoundary("multipart/form-data,"));
  EXPECT_FALSE(multipartBoundary("application/x-www-form-urlencoded; boundary=x"));
  EXPECT_FALSE(multipartBoundary("multipart/form-data"));
  EXPECT_FALSE(multipartBoundary("multipart/form-data; boundary="));
}

TEST(CodecTest, GzipRoundTripsAndRefusesDamage) {
  const std::string text(100000, 'x');
  const std::string packed = gzipCompress(text);
  // A gzip stream has at least a 10-byte header and an 8-byte trailer, and starts with the two
  // bytes checked next.
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_EQ(gzipDecompress(packed), text);
  EXPECT_EQ(gzipDecompress(gzipCompress("")), "");
  EXPECT_FALSE(gzipDecompress(corruptGzip()).has_value());
  // Half a stream inflates without trouble up to the cut, so the decoder must notice the missing
  // end instead of returning partial text.
  EXPECT_FALSE(gzipDecompress(packed.substr(0, packed.size() / 2)).has_value());
}

}  // namespace
}  // namespace testserver
