#pragma once
// The development server's pictures, drawn by the picture generator into
// tests/server/devserver/pictures/ (`make art`): every picture file found
// there is served at "/pictures/<its path in the folder>". Only the files
// listed when the folder is read are served, so a request never names a file
// to open. Picture names are plain (letters, digits, "_", "-", ".", "/").

#include <map>
#include <string>
#include <string_view>

#include "tests/server/HttpServer.h"

namespace devserver {

class PictureFolder {
 public:
  static constexpr std::string_view kPrefix = "/pictures/";

  // Reads the .png, .jpg and .gif files below `folder` (none when it is missing).
  explicit PictureFolder(const std::string& folder);

  // The folder in this source tree.
  static std::string treeFolder();

  void install(testserver::HttpServer& server) const;
  bool serves(std::string_view path) const { return pictures_.count(std::string(path)) != 0; }
  size_t size() const { return pictures_.size(); }

 private:
  std::map<std::string, testserver::Response> pictures_;  // by served path
};

}  // namespace devserver
