#pragma once
// The caller-data requests of a directory server on the loopback HttpServer:
// the keys, the resources, the status and the package address, each a GET
// with the token in the query, and the package itself at "/pkg/<name>" as
// plain bytes (the address is on the same server). Routes hold copies of
// what they serve; any thread.

#include <string>

#include "tests/server/CallerDirectory.h"
#include "tests/server/HttpServer.h"

namespace testserver {

struct CallerDataSite {
  CallerKeys keys;
  std::string lastUpdateTime = "1700000000";  // the data version, Unix seconds
  std::string dataVersion = "1";
  bool downloadAllowed = true;
  std::string packageName = "directory.db.gz";
};

// A package as a file server sends it: the bytes as they are.
Response packageResponse(std::string bytes);

// Registers the four requests under "/<apiPrefix>contacts/..." and the
// package under "/pkg/<site.packageName>".
void serveCallerData(HttpServer& server, const CallerDataSite& site, std::string package,
                     const std::string& apiPrefix = "");

}  // namespace testserver
