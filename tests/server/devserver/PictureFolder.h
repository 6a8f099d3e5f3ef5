#pragma once
// The development server's pictures, drawn by the picture generator into
// tests/server/devserver/pictures/ (`make art`): every picture file found
// there is served at "/pictures/<its path in the folder>". Only the files
// listed when the folder is read are served, so a request never names a file
// to open. Picture names are plain (letters, digits, "_", "-", ".", "/").
// Each is fresh for an hour and carries an ETag (304 when the client holds it).

#include <functional>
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

  // Told of every picture served, with its answer (200 or 304).
  using Observer = std::function<void(const testserver::Request&, const testserver::Response&)>;

  void install(testserver::HttpServer& server, Observer observer = {}) const;
  bool serves(std::string_view path) const { return pictures_.count(std::string(path)) != 0; }
  size_t size() const { return pictures_.size(); }

 private:
  std::map<std::string, testserver::Response> pictures_;  // by served path
};

}  // namespace devserver
