/*
 * Creates one OpenSSL library context on the first call and returns the same pointer afterwards.
 */
#include "tests/server/SslContext.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

#include <stdexcept>

namespace testserver {

OSSL_LIB_CTX* sslContext() {
  static OSSL_LIB_CTX* const context = [] {
    OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
    // Loading "legacy" explicitly turns off OpenSSL's automatic fallback to "default", so both are
    // named.
    if (ctx == nullptr || OSSL_PROVIDER_load(ctx, "legacy") == nullptr ||
        OSSL_PROVIDER_load(ctx, "default") == nullptr) {
      throw std::runtime_error("cannot load the OpenSSL legacy and default providers");
    }
    return ctx;
  }();
  return context;
}

}  // namespace testserver
