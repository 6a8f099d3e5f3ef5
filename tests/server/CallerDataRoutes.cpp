#include "tests/server/CallerDataRoutes.h"

#include <cstdio>
#include <string_view>

namespace testserver {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

Response answer(const std::string& zumet) {
  return Response::json(R"({"code":0,"msg":"success","zumet":)" + zumet + "}");
}

}  // namespace

Response packageResponse(std::string bytes) {
  Response response = Response::empty(200);
  response.body = std::move(bytes);
  response.headers.emplace_back("Content-Type", "application/octet-stream");
  return response;
}

void serveCallerData(HttpServer& server, const CallerDataSite& site, std::string package,
                     const std::string& apiPrefix) {
  const std::string base = "/" + apiPrefix + "contacts/";
  server.route("GET", base + "get_key.json",
               answer(R"({"result_code":0,"phone_hash_key":)" + quoted(site.keys.phoneHashKey) +
                      R"(,"info_key":)" + quoted(site.keys.infoKey) + "}"));
  const std::string allowed = site.downloadAllowed ? "true" : "false";
  server.route("GET", base + "get_accessiable_resources.json",
               answer(R"({"resources":{"download_org_contacts_db":{"accessiable":)" + allowed +
                      R"(},"search_org_contacts":{"accessiable":true}}})"));
  server.route("GET", base + "get_my_contacts_status.json",
               answer(R"({"result_code":0,"desc":"","result":{"last_update_time":)" + quoted(site.lastUpdateTime) +
                      R"(,"latest_data_version":)" + quoted(site.dataVersion) + "}}"));
  server.route("GET", base + "get_my_contacts.json",
               answer(R"({"result_code":0,"desc":"","file_size":)" + quoted(std::to_string(package.size())) +
                      R"(,"file_url":)" + quoted(server.baseUrl() + "pkg/" + site.packageName) + "}"));
  server.route("GET", "/pkg/" + site.packageName, packageResponse(std::move(package)));
}

}  // namespace testserver
