#pragma once
// Whole files directly in the data folder. A name must be one plain path
// component; any other counts as missing. Writes replace the file
// atomically, created 0600. Main thread.

#include <cstddef>
#include <string>
#include <string_view>

// True when all bytes were written and the file replaced.
bool writeFileToDocumentPath(std::string_view fileName, std::size_t length, const void* bytes);
// The file's content, or the empty text.
std::string readFileFromDocumentPath(std::string_view fileName);
