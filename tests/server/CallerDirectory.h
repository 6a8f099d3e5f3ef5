#pragma once
// Builds the enterprise's caller-data database the way the server ships it,
// for the tests, the development server and the benchmarks: table
// EmployeeInfo(_id, employ_info) with each record as Base64 of its DES-CBC
// ciphertext (key and IV: the first 8 bytes of MD5 of the info key), table
// EmployeePhones(phone_number, info_id) whose column 1 is the employee's
// _id and whose phone_number is md5(md5(number) + phone hash key) in
// lower-case hex, with an index on phone_number. Packs it as gzip, zlib or
// raw, and makes the broken packages a client must refuse. Uses OpenSSL,
// SQLite and zlib only. Any thread (one builder per thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace testserver {

struct CallerKeys {
  std::string phoneHashKey;
  std::string infoKey;
};

struct CallerPerson {
  std::string vemCode;
  std::string name;
  std::string department;
  std::string station;
  std::vector<std::string> numbers;  // as the client will look them up
  int possibleAssistant = 0;
};

enum class PackageForm { Gzip, Zlib, Raw };

class CallerDirectory {
 public:
  // An empty database with both tables (and the index unless told not to).
  explicit CallerDirectory(CallerKeys keys, bool phoneIndex = true);
  ~CallerDirectory();
  CallerDirectory(const CallerDirectory&) = delete;
  CallerDirectory& operator=(const CallerDirectory&) = delete;

  // The person's record and one phone row per number; returns the record's _id.
  int64_t add(const CallerPerson& person);
  // A record row with `employInfo` exactly as given (for broken records).
  int64_t addRecord(std::string_view employInfo);
  // A phone row for `number` pointing at record `id`.
  void addPhone(std::string_view number, int64_t id);

  // The database file's bytes.
  std::string bytes() const;

  const CallerKeys& keys() const { return keys_; }

  // `count` people made from `seed`, the same every time: distinct
  // 11-digit mobile numbers, 1 to 3 each, Chinese names and departments.
  static std::vector<CallerPerson> generatedPersons(size_t count, uint32_t seed = 1);
  // A complete database of `persons` under `keys`.
  static std::string database(const std::vector<CallerPerson>& persons, const CallerKeys& keys,
                              bool phoneIndex = true);

  static std::string searchKey(std::string_view number, std::string_view phoneHashKey);
  // The plaintext record: {"department","name","possible_assistant","station","vem_code"}.
  static std::string recordJson(const CallerPerson& person);
  // Base64 of the record's DES-CBC ciphertext under `infoKey`.
  static std::string sealRecord(std::string_view plain, std::string_view infoKey);

  // The package of a database as the server serves it.
  static std::string package(std::string_view database, PackageForm form);

  // Broken packages: a gzip cut short, a gzipped JSON error, an HTML page,
  // and a gzip of `inflatedBytes` zero bytes (made in pieces, so a bomb of
  // gigabytes costs little memory here).
  static std::string truncatedGzip(std::string_view database);
  static std::string gzippedJsonError();
  static std::string jsonError();
  static std::string htmlPage();
  static std::string bomb(size_t inflatedBytes);

 private:
  void run(const char* sql) const;

  CallerKeys keys_;
  sqlite3* db_ = nullptr;
};

}  // namespace testserver
