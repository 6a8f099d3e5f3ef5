/*
 * Builds the JSON replies and the package reply once, at registration, and hands them to the
 * server as finished responses for fixed GET paths. The status values, keys and download switch
 * come from the site settings. The contacts reply ties the routes together, since it gives the
 * package's size and the address under which the last route serves those same bytes.
 */
#include "tests/server/CallerDataRoutes.h"

#include "tests/server/Codec.h"

#include <cstdio>
#include <string_view>

namespace testserver {
namespace {

Response answer(const std::string& zumet) {
  // `zumet` is spliced in as it stands, so it must already be valid JSON; string values go through
  // jsonQuoted before they get here.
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
               answer(R"({"result_code":0,"phone_hash_key":)" + jsonQuoted(site.keys.phoneHashKey) +
                      R"(,"info_key":)" + jsonQuoted(site.keys.infoKey) + "}"));
  const std::string allowed = site.downloadAllowed ? "true" : "false";
  server.route("GET", base + "get_accessiable_resources.json",
               answer(R"({"resources":{"download_org_contacts_db":{"accessiable":)" + allowed +
                      R"(},"search_org_contacts":{"accessiable":true}}})"));
  server.route("GET", base + "get_my_contacts_status.json",
               answer(R"({"result_code":0,"desc":"","result":{"last_update_time":)" + jsonQuoted(site.lastUpdateTime) +
                      R"(,"latest_data_version":)" + jsonQuoted(site.dataVersion) + "}}"));
  server.route("GET", base + "get_my_contacts.json",
               answer(R"({"result_code":0,"desc":"","file_size":)" + jsonQuoted(std::to_string(package.size())) +
                      R"(,"file_url":)" + jsonQuoted(server.baseUrl() + "pkg/" + site.packageName) + "}"));
  // Must stay last: the contacts reply above reads package.size(), and the move here gives the
  // bytes away.
  server.route("GET", "/pkg/" + site.packageName, packageResponse(std::move(package)));
}

}  // namespace testserver
