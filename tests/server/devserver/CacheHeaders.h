#pragma once
// The caching fields of the development server's answers, so a client's URL
// cache has something to keep and to ask about again: a picture is fresh for
// an hour, a page is asked about every time (it changes with what the server
// holds, as the announcement page does with its replies); both carry an ETag,
// and a request whose If-None-Match names it gets 304 without a body. Pure;
// any thread.

#include <string>
#include <string_view>

#include "tests/server/HttpMessage.h"

namespace devserver {

inline constexpr int kPictureFreshSeconds = 3600;

// A quoted tag of the body's bytes, the same in every run for the same bytes.
std::string entityTagOf(std::string_view body);

// Only a 200 is given validators below; any other answer stays as it is.

// A picture's answer with "Cache-Control: max-age=3600" and its ETag, made
// once when the picture is read, so its bytes are not hashed per request.
testserver::Response withPictureValidators(testserver::Response picture);
// `picture` as withPictureValidators made it; 304 when the request already
// holds its tag.
testserver::Response pictureAnswer(const testserver::Request& request, const testserver::Response& picture);
// The answer as a page ("Cache-Control: no-cache") with its ETag; 304 when
// the request already holds it.
testserver::Response pageAnswer(const testserver::Request& request, testserver::Response response);

// Whether an answer is a page: HTML.
bool isPage(const testserver::Response& response);

}  // namespace devserver
