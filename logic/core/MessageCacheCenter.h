#pragma once
// The response cache: selected server replies kept in "msgCache.db" (table
// "CacheTable") in the data folder, answering a repeated request until its
// use expiry. Rows are keyed by the SHA-256 of the key text, which holds the
// token. Main thread only.

#include <string>

// The current time (the platform clock) as decimal seconds since 1970.
std::string MCC_getTimeNow_timespan();

// Stores one reply; times and lifetimes are decimal seconds. A body longer
// than 40,000 bytes is not stored (0), and an existing key keeps its row (19).
int MCC_addMsgToCache(const std::string& key, const std::string& body, const std::string& now,
                      const std::string& useLifetime, const std::string& storageLifetime);

// True when a row for the key existed. `stale` is false only for a fresh
// reply, and `body` is written only then. A row past its storage expiry is
// deleted.
bool MCC_getMsgFromCache(const std::string& key, std::string& body, const std::string& now, bool& stale);

// Closes the cache so that the next use opens it anew: before its file is
// removed (clearing the application data) and when a test changes the device
// root within one process.
void MCC_close();
