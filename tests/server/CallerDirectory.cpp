/*
 * Fills an in-memory SQLite database with encrypted person records and hashed phone rows, then
 * serializes it to bytes that can be packed or deliberately damaged. Adding a person seals the
 * JSON record first, because each phone row needs the _id that insert yields. The static helpers
 * for hashing, sealing and packing need no open database, so a test can also build single pieces
 * by hand. Failures in SQLite, MD5 or zlib surface as std::runtime_error.
 */
#include "tests/server/CallerDirectory.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "tests/server/Codec.h"
#include "tests/server/Envelope.h"

namespace testserver {
namespace {

// Writes the high half of each byte first, so 0x4f becomes "4f". The letter case matters, because
// searchKey hashes this text again and upper-case digits would give another key.
std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Compresses `next` pieces (until it returns false) into one stream.
template <class Next>
std::string deflateStream(int windowBits, Next&& next) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out;
  std::array<unsigned char, 64 * 1024> chunk{};
  std::string_view piece;
  bool more = true;
  while (true) {
    // Asks for a new piece only once deflate has used up the last one, since next_in points
    // straight into the caller's memory. When `next` returns false, the input stays empty and the
    // flush mode below turns to Z_FINISH, which is repeated until the stream's end is written.
    if (stream.avail_in == 0 && more) {
      more = next(piece);
      stream.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(piece.data()));
      stream.avail_in = more ? static_cast<uInt>(piece.size()) : 0;
    }
    stream.next_out = chunk.data();
    stream.avail_out = chunk.size();
    const int rc = deflate(&stream, more ? Z_NO_FLUSH : Z_FINISH);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR only means that this call could make no progress, as can happen after an empty
    // piece; the next round fetches more input or finishes.
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      deflateEnd(&stream);
      throw std::runtime_error("deflate failed");
    }
  }
  deflateEnd(&stream);
  return out;
}

// Offers all the bytes as one piece on the first call and reports the end on the second. Empty
// input still yields a complete, valid stream.
std::string compressWhole(std::string_view bytes, int windowBits) {
  bool given = false;
  return deflateStream(windowBits, [&](std::string_view& piece) {
    if (given) return false;
    given = true;
    piece = bytes;
    return true;
  });
}

constexpr const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙"};
constexpr const char* kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇", "军", "杰", "涛", "明", "超"};
constexpr const char* kDepartments[] = {"研发部", "市场部", "销售部", "财务部", "人力资源部", "客服中心"};
constexpr const char* kStations[] = {"工程师", "经理", "主管", "专员", "助理", "总监"};

}  // namespace

CallerDirectory::CallerDirectory(CallerKeys keys, bool phoneIndex) : keys_(std::move(keys)) {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and the destructor does not run
    // for a constructor that throws, so it is closed here.
    sqlite3_close_v2(db_);
    throw std::runtime_error("cannot open an in-memory database");
  }
  // An INTEGER PRIMARY KEY is SQLite's own rowid, which is why addRecord can return the last
  // insert rowid as the _id.
  run("CREATE TABLE EmployeeInfo(_id INTEGER PRIMARY KEY, employ_info TEXT)");
  run("CREATE TABLE EmployeePhones(phone_number TEXT, info_id INTEGER)");
  if (phoneIndex) run("CREATE INDEX EmployeePhones_phone_number ON EmployeePhones(phone_number)");
}

CallerDirectory::~CallerDirectory() { sqlite3_close_v2(db_); }

void CallerDirectory::run(const char* sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied before sqlite3_free, because the exception text must outlive SQLite's buffer.
    const std::string text = error ? error : "unknown";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed: " + text);
  }
}

int64_t CallerDirectory::addRecord(std::string_view employInfo) {
  sqlite3_stmt* statement = nullptr;
  // A failed prepare leaves the statement null; stepping it then reports an error, so the single
  // check on the step's result covers both.
  sqlite3_prepare_v2(db_, "INSERT INTO EmployeeInfo(employ_info) VALUES(?)", -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, employInfo.data(), static_cast<int>(employInfo.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) throw std::runtime_error("insert of a record failed");
  return sqlite3_last_insert_rowid(db_);
}

// Hashes the number exactly as given, so "+86" or spaces would lead to a different key. Nothing
// ties `id` to an existing record, and adding a number twice makes two rows.
void CallerDirectory::addPhone(std::string_view number, int64_t id) {
  const std::string key = searchKey(number, keys_.phoneHashKey);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db_, "INSERT INTO EmployeePhones(phone_number, info_id) VALUES(?, ?)", -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement, 2, id);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) throw std::runtime_error("insert of a phone failed");
}

int64_t CallerDirectory::add(const CallerPerson& person) {
  const int64_t id = addRecord(sealRecord(recordJson(person), keys_.infoKey));
  for (const std::string& number : person.numbers) addPhone(number, id);
  return id;
}

// sqlite3_serialize returns a buffer that the caller owns, so it is copied into the string and
// then released with sqlite3_free.
std::string CallerDirectory::bytes() const {
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(db_, "main", &size, 0);
  if (!data) throw std::runtime_error("cannot serialize the database");
  std::string out(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  sqlite3_free(data);
  return out;
}

// Takes raw generator values modulo the table sizes. Each draw advances the shared generator, so
// adding, removing or moving one changes the people made from a given seed.
std::vector<CallerPerson> CallerDirectory::generatedPersons(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<CallerPerson> persons;
  persons.reserve(count);
  uint64_t serial = 0;
  // 104729 is prime and so coprime with 10^9: the numbers never repeat.
  const auto nextNumber = [&] {
    char digits[16];
    // The serial runs on across all people, so no two share a number. With seed 1 the first is
    // 13000000001 and the second 13000104730; the padding to nine digits keeps the length at 11.
    std::snprintf(digits, sizeof digits, "13%09llu",
                  static_cast<unsigned long long>((serial++ * 104729u + seed) % 1000000000u));
    return std::string(digits);
  };
  for (size_t i = 0; i < count; ++i) {
    CallerPerson person;
    person.vemCode = "vem" + std::to_string(100000 + i);
    person.name = std::string(kSurnames[random() % std::size(kSurnames)]) + kGivenNames[random() % std::size(kGivenNames)] +
                  (random() % 2 ? kGivenNames[random() % std::size(kGivenNames)] : "");
    person.department = kDepartments[random() % std::size(kDepartments)];
    person.station = kStations[random() % std::size(kStations)];
    const size_t numbers = 1 + random() % 3;
    for (size_t n = 0; n < numbers; ++n) person.numbers.push_back(nextNumber());
    person.possibleAssistant = static_cast<int>(random() % 2);
    persons.push_back(std::move(person));
  }
  return persons;
}

std::string CallerDirectory::database(const std::vector<CallerPerson>& persons, const CallerKeys& keys,
                                      bool phoneIndex) {
  CallerDirectory directory(keys, phoneIndex);
  // One transaction around all inserts spares SQLite a commit per row. If an insert throws, the
  // directory's destructor closes the database and the unfinished transaction goes with it.
  directory.run("BEGIN");
  for (const CallerPerson& person : persons) directory.add(person);
  directory.run("COMMIT");
  return directory.bytes();
}

// The phone hash key is appended to the 32 hex characters of the inner digest, not to its 16 raw
// bytes.
std::string CallerDirectory::searchKey(std::string_view number, std::string_view phoneHashKey) {
  return md5Hex(md5Hex(number) + std::string(phoneHashKey));
}

// The numbers are left out, as they exist only as hashes in the phone table. `possible_assistant`
// is written as a bare JSON number, the other fields as strings.
std::string CallerDirectory::recordJson(const CallerPerson& person) {
  return "{\"department\":" + jsonQuoted(person.department) + ",\"name\":" + jsonQuoted(person.name) +
         ",\"possible_assistant\":" + std::to_string(person.possibleAssistant) + ",\"station\":" +
         jsonQuoted(person.station) + ",\"vem_code\":" + jsonQuoted(person.vemCode) + "}";
}

std::string CallerDirectory::sealRecord(std::string_view plain, std::string_view infoKey) {
  return base64Encode(desCbcEncrypt(deriveDesKey(infoKey), plain));
}

std::string CallerDirectory::package(std::string_view database, PackageForm form) {
  // For zlib, 15 is the largest window with a zlib wrapper, and adding 16, giving 31, selects a
  // gzip wrapper instead.
  switch (form) {
    case PackageForm::Gzip:
      return compressWhole(database, 31);
    case PackageForm::Zlib:
      return compressWhole(database, 15);
    case PackageForm::Raw:
      break;
  }
  return std::string(database);
}

// Keeps the front half, so the data still starts as gzip but ends before the trailer: a package of
// 1001 bytes is cut to 500.
std::string CallerDirectory::truncatedGzip(std::string_view database) {
  const std::string whole = package(database, PackageForm::Gzip);
  return whole.substr(0, whole.size() / 2);
}

std::string CallerDirectory::jsonError() { return R"({"code":1,"msg":"文件不存在"})"; }

// Unpacks without error, so a client notices the problem only by looking at the content.
std::string CallerDirectory::gzippedJsonError() { return package(jsonError(), PackageForm::Gzip); }

std::string CallerDirectory::htmlPage() {
  return "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
         "<body><h1>Not Found</h1></body></html>\n";
}

std::string CallerDirectory::bomb(size_t inflatedBytes) {
  static const std::string zeros(1024 * 1024, '\0');
  size_t left = inflatedBytes;
  // Hands out views of one shared block of zeros, so only the compressed output grows. A request
  // for 2.5 MiB goes in as pieces of 1, 1 and 0.5 MiB; zero bytes give an empty gzip stream.
  return deflateStream(31, [&](std::string_view& piece) {
    if (left == 0) return false;
    piece = std::string_view(zeros).substr(0, std::min(left, zeros.size()));
    left -= piece.size();
    return true;
  });
}

}  // namespace testserver
