/*
 * Checks the caller directory builder by undoing its work: generated people are compared across
 * runs, a built database is opened with SQLite and its record decrypted, and the packages are
 * unpacked again. The middle test goes from the raw bytes through the table columns to the JSON
 * text, so each check relies on the layer before it.
 */
#include "tests/server/CallerDirectory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/server/Codec.h"
#include "tests/server/Envelope.h"

namespace testserver {
namespace {

TEST(CallerDirectory, GeneratedPeopleAreTheSameEachTimeWithDistinctNumbers) {
  const auto persons = CallerDirectory::generatedPersons(3000, 5);
  EXPECT_EQ(persons.size(), 3000u);
  std::set<std::string> numbers;
  size_t total = 0;
  for (const CallerPerson& person : persons) {
    EXPECT_GE(person.numbers.size(), 1u);
    EXPECT_LE(person.numbers.size(), 3u);
    EXPECT_FALSE(person.name.empty());
    for (const std::string& number : person.numbers) {
      EXPECT_EQ(number.size(), 11u) << number;
      numbers.insert(number);
      ++total;
    }
  }
  // A set drops duplicates, so equal sizes mean that no number occurs twice, within one person or
  // between two.
  EXPECT_EQ(numbers.size(), total);
  const auto again = CallerDirectory::generatedPersons(3000, 5);
  EXPECT_EQ(again.back().numbers, persons.back().numbers);
  EXPECT_EQ(again.back().name, persons.back().name);
  // The same call with 6 in place of 5 must give other numbers, so the second argument does steer
  // the result.
  EXPECT_NE(CallerDirectory::generatedPersons(1, 6).front().numbers, persons.front().numbers);
}

TEST(CallerDirectory, DatabaseHoldsTheServersLayoutAndPackagesUnpack) {
  const CallerKeys keys{"hash", "info"};
  const CallerPerson person{"v1", "张三", "研发部", "工程师", {"13800138000"}, 1};
  const std::string bytes = CallerDirectory::database({person}, keys);
  // The explicit length keeps the terminating zero byte, which belongs to the 16-byte header;
  // built from the literal alone, the string would stop at 15.
  ASSERT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(gzipDecompress(CallerDirectory::package(bytes, PackageForm::Gzip)), bytes);
  EXPECT_EQ(CallerDirectory::package(bytes, PackageForm::Raw), bytes);
  EXPECT_NE(CallerDirectory::package(bytes, PackageForm::Zlib), bytes);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  std::string copy = bytes;
  // SQLITE_DESERIALIZE_FREEONCLOSE hands the buffer to SQLite, which frees it itself, so it must
  // come from SQLite's own allocator and not from the string.
  auto* data = static_cast<unsigned char*>(sqlite3_malloc64(copy.size()));
  std::memcpy(data, copy.data(), copy.size());
  ASSERT_EQ(sqlite3_deserialize(db, "main", data, copy.size(), copy.size(), SQLITE_DESERIALIZE_FREEONCLOSE),
            SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT p.*, i.employ_info FROM EmployeePhones p JOIN EmployeeInfo i ON i._id = p.info_id",
                               -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // md5(md5("13800138000") + "hash"), worked out apart from the builder.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "f48dd0d7889d1022e7ae185267b3aa9c");
  EXPECT_EQ(sqlite3_column_type(statement, 1), SQLITE_INTEGER);
  const auto cipher = base64Decode(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
  ASSERT_TRUE(cipher);
  // The way back for column 2: Base64 to cipher bytes, then DES-CBC with the key derived from
  // "info", must give the exact record text.
  EXPECT_EQ(desCbcDecrypt(deriveDesKey("info"), *cipher), CallerDirectory::recordJson(person));
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
  // Comes before sqlite3_close, which refuses with SQLITE_BUSY while a statement is still open.
  sqlite3_finalize(statement);
  int indexes = 0;
  sqlite3_exec(
      db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = 'EmployeePhones'",
      [](void* count, int, char**, char**) { return ++*static_cast<int*>(count), 0; }, &indexes, nullptr);
  EXPECT_EQ(indexes, 1);
  sqlite3_close(db);
  EXPECT_EQ(CallerDirectory::recordJson(person),
            R"({"department":"研发部","name":"张三","possible_assistant":1,"station":"工程师","vem_code":"v1"})");
}

TEST(CallerDirectory, BrokenPackagesAreWhatTheyClaim) {
  const std::string bytes = CallerDirectory::database(CallerDirectory::generatedPersons(20), {"h", "i"});
  // gzipDecompress gives no value for a stream that is cut short, rather than the part it could
  // read.
  EXPECT_FALSE(gzipDecompress(CallerDirectory::truncatedGzip(bytes)));
  EXPECT_EQ(gzipDecompress(CallerDirectory::gzippedJsonError()), CallerDirectory::jsonError());
  const std::string bomb = CallerDirectory::bomb(32 * 1024 * 1024);
  // 32 MiB in under 64 KiB is a ratio above 512 to 1, within reach of deflate because the content
  // is one repeated byte.
  EXPECT_LT(bomb.size(), 64u * 1024);
  const auto inflated = gzipDecompress(bomb);
  ASSERT_TRUE(inflated);
  EXPECT_EQ(inflated->size(), 32u * 1024 * 1024);
  // npos here means that no byte differs from zero.
  EXPECT_EQ(inflated->find_first_not_of('\0'), std::string::npos);
}

}  // namespace
}  // namespace testserver
