#include "tests/server/devserver/PictureFolder.h"

#include "tests/server/devserver/CacheHeaders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

namespace fs = std::filesystem;

const char* pictureType(const std::string& extension) {
  if (extension == ".png") return "image/png";
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".gif") return "image/gif";
  return nullptr;
}

bool isPlainName(const std::string& name) {
  return !name.empty() && name.find("..") == std::string::npos &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.' || c == '/';
         });
}

}  // namespace

PictureFolder::PictureFolder(const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const char* type = pictureType(it->path().extension().string());
    const std::string name = it->path().lexically_relative(folder).generic_string();
    if (!type || !isPlainName(name)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) continue;
    testserver::Response response;
    response.body = bytes.str();
    response.headers.emplace_back("Content-Type", type);
    pictures_.emplace(std::string(kPrefix) + name, withPictureValidators(std::move(response)));
  }
}

std::string PictureFolder::treeFolder() {
  return CORVELA_DEVSERVER_PICTURES;
}

void PictureFolder::install(testserver::HttpServer& server, Observer observer) const {
  for (const auto& entry : pictures_) {
    server.route("GET", entry.first, [picture = entry.second, observer](const testserver::Request& request) {
      testserver::Response response = pictureAnswer(request, picture);
      if (observer) observer(request, response);
      return response;
    });
  }
}

}  // namespace devserver
