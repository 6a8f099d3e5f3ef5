#pragma once
// The phone's copy of the enterprise's caller data: the enterprise id
// derived from the name typed at login, the two keys of the caller data in
// the keychain, the data version in the user defaults, the database file
// "MYDB_<id>.sqlite" in the data folder (only ever replaced whole, opened
// read-only), caller look-ups by phone number, and the hand-off file
// "corvela.txt" that the call-screening extension reads.
//
// Free functions over process-wide state with no lock: main thread only.
// Texts are zero-terminated UTF-8; null stands for "none". No log or console
// line carries the token, a key or the hand-off document.

#include "logic/core/SqlDBbase.h"

#include <cstddef>
#include <optional>
#include <string>

// The result of a caller look-up; every field is empty or 0 unless `found`.
// Texts are zero-terminated and cut on a whole character.
struct ContactBrief {
    bool found { false };
    char vem_code[128] {};
    char department[256] {};
    char station[128] {};
    char name[128] {};
    int possible_assistant { 0 };
};

// The id becomes the lower-case hex MD5 of the name's bytes; null clears it.
void setEnterpriseName(const char* name);
// The current enterprise id (32 lower-case hex digits), empty before any.
std::string currentEnterpriseId();

// Store a key of the current enterprise; false (nothing stored) for null, an
// empty id or a keychain that cannot be written.
bool setHashKeyValue(const char* key);
bool setInfoKeyValue(const char* key);
// None when the entry is missing or its value is not exact Base64.
std::optional<std::string> getHasnKeyValue();
std::optional<std::string> getInfoKeyValue();
// Both key entries exist (they are not decoded).
bool isHaveKey();

// The database file of the current enterprise exists.
bool existDB();
// True when no version is stored or the stored one is older than
// `serverVersion` (both read as signed 64-bit decimals; null reads as 0).
bool isDbVersionOverdue(const char* serverVersion);
// Remembers the version (its first 255 bytes) that the next successful
// writeDB stores; null forgets it.
void setTemplateVersion(const char* version);
// Replaces the database with `bytes`: they must open as an SQLite database
// with both caller tables; then the file is replaced atomically (0600), and
// only then the hand-off file is written, the database reopened and the
// remembered version stored. False, with the old database, hand-off file and
// version kept, for anything that fails.
bool writeDB(long length, const void* bytes);
void closeDB();

// Writes the hand-off file (one Base64 line, atomically, 0600). A failure is
// not reported; the next call writes it again.
void writeIncomingShowFile();
// At logout: rewrites an existing hand-off file (atomically, 0600) with an
// empty token, every other member kept, so the extension sends nothing more
// for the user.
void clearHandOffToken();
// The same, only when the current enterprise's database file exists.
void writeIncomingShowFileIfDownloadDb();

// REQUIRES: phone is not null. The number is hashed exactly as given.
ContactBrief queryEContactsByPhone(const char* phone);

// The device test that chooses the data folder.
bool isJailbroken();

// One statement on the current database with `values` bound in order; none
// when the database cannot be opened, no rows when the statement fails.
std::optional<SqlDBbase::Rows> queryMyDB(const std::string& sql, const SqlDBbase::Values& values = {});

// Tests only: forget the id and version and close the connection; and make
// the next database writes fail as a full disk would.
void resetContactDBForTesting();
void setDatabaseWriteFailsForTesting(bool fails);
