#pragma once
// The loopback servers' own OpenSSL library context with the "legacy" and
// "default" providers loaded. Kept apart from the process default context so
// that the application's crypto is never helped by what the test peer loaded.
// Any thread; created on first use and kept for the life of the process.

#include <openssl/types.h>

namespace testserver {

OSSL_LIB_CTX* sslContext();

}  // namespace testserver
