/*
 * Encrypts text with an RSA public key and returns it Base64url-encoded. encryptString turns the
 * bare key text into PEM, mirrors that PEM to a file in the data folder and hands the PEM itself
 * to rsa_encrypt_pem; rsa_encrypt is the entry for a PEM read from a file. The PEM text, the
 * parsed key and the record of the written file are each kept per thread, so threads share none of
 * them and a new thread starts with nothing kept.
 */
#include "logic/core/RSADataPublicEncrypt.h"

#include <openssl/err.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "logic/core/DocumentFiles.h"
#include "logic/core/RequestEnvelope.h"
#include "logic/core/Settings.h"
#include "platform/security/RsaKey.h"

namespace {

constexpr const char* kKeyFileName = "Token-RSAPublicKey";
constexpr std::size_t kPemLineLength = 76;
// An RSA block is as long as the key's modulus, so 512 bytes take one block of a 4096-bit key; a
// longer result ends in kRsaOutTooSmall.
constexpr std::size_t kResultCapacity = 512;

// The key file as this process last wrote it. An atomic write syncs the
// disk, which costs far more than the envelope itself, so an unchanged key
// is written again only when the file is no longer the one written (gone,
// replaced or touched). The file is kept open so that checking it needs no
// walk of its path: a removed or replaced file has no links left.
struct WrittenKeyFile {
    std::string path;
    std::string pem;
    struct stat status {};
    int descriptor { -1 };

    WrittenKeyFile() = default;
    WrittenKeyFile(const WrittenKeyFile&) = delete;
    WrittenKeyFile& operator=(const WrittenKeyFile&) = delete;
    ~WrittenKeyFile() { forget(); }

    void forget()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
        path.clear();
        pem.clear();
    }
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void writeKeyFile(const std::string& pem)
{
    thread_local WrittenKeyFile written;
    const std::string path = getDocumentDir() + "/" + kKeyFileName;
    struct stat now {};
    // The path is compared too, so a changed data folder gets its own copy; size and modification
    // time show a write made in place.
    if (written.descriptor >= 0 && written.path == path && written.pem == pem
        && ::fstat(written.descriptor, &now) == 0 && now.st_nlink > 0 && sameFile(now, written.status))
        return;
    // Forgetting first means that a failure in a later step leaves no record, and the next call
    // writes the file again.
    written.forget();
    if (!writeFileToDocumentPath(kKeyFileName, pem.size(), pem.data()))
        return;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    if (::fstat(descriptor, &now) != 0) {
        ::close(descriptor);
        return;
    }
    written.path = path;
    written.pem = pem;
    written.status = now;
    written.descriptor = descriptor;
}

// Decoding a PEM key through OpenSSL's decoders costs a millisecond; the
// server's key rarely changes, so the last one parsed is kept.
std::optional<platform::RsaKey> parsedKey(std::string_view pemText)
{
    thread_local std::string lastText;
    thread_local std::optional<platform::RsaKey> lastKey;
    if (!lastKey || lastText != pemText) {
        lastKey = platform::RsaKey::fromPublicKey(pemText);
        // After a failed parse `lastKey` is empty, so the same text is parsed again on the next
        // call.
        lastText = lastKey ? std::string(pemText) : std::string();
    }
    return lastKey;
}

}  // namespace

std::unique_ptr<RSADataPublicEncrypt> CreateRSADataPublicEncrypt(const std::string& publicKeyText)
{
    return std::make_unique<RSADataPublicEncrypt>(publicKeyText);
}

std::string RSADataPublicEncrypt::formatPublicKey(std::string_view keyText)
{
    std::string body;
    body.reserve(keyText.size());
    for (char c : keyText) {
        // Only line breaks are dropped, so the text must be the bare Base64 body without BEGIN and
        // END lines.
        if (c != '\r' && c != '\n')
            body += c;
    }
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // A body of 392 characters gives five lines of 76 and one of 12.
    for (std::size_t at = 0; at < body.size(); at += kPemLineLength)
        pem.append(body, at, kPemLineLength).append("\n");
    pem += "-----END PUBLIC KEY-----\n";
    return pem;
}

std::optional<std::string> RSADataPublicEncrypt::encryptString(std::string_view plain) const
{
    // The key text rarely changes; its PEM form is kept with it.
    thread_local std::string lastText;
    thread_local std::string lastPem;
    // The PEM has its BEGIN and END lines even for an empty key, so an empty `lastPem` means this
    // thread's first call.
    if (lastPem.empty() || lastText != m_publicKeyText) {
        lastPem = formatPublicKey(m_publicKeyText);
        lastText = m_publicKeyText;
    }
    const std::string& pem = lastPem;
    // The encryption below uses the PEM in memory, so a failed write does not stop it.
    writeKeyFile(pem);
    unsigned char out[kResultCapacity];
    std::size_t length = sizeof out;
    if (rsa_encrypt_pem(plain, pem, out, length) != kRsaEncryptOk) {
        std::fputs("RSA_ENCRYPT FAILED!\n", stdout);
        std::fflush(stdout);
        return std::nullopt;
    }
    return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(out), length));
}

int rsa_encrypt(std::string_view plain, const std::string& keyFilePath, unsigned char* out, std::size_t& length)
{
    std::ifstream file(keyFilePath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "key file not exits!: %s\n", std::strerror(errno));
        return kRsaKeyFileMissing;
    }
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return rsa_encrypt_pem(plain, pem, out, length);
}

int rsa_encrypt_pem(std::string_view plain, std::string_view pemText, unsigned char* out, std::size_t& length)
{
    const std::optional<platform::RsaKey> key = parsedKey(pemText);
    if (!key) {
        std::fputs("\nread key error!\n", stderr);
        return kRsaKeyUnreadable;
    }
    // The text ends at its first NUL, if it has one: "ab\0cd" is encrypted as "ab".
    const std::string_view text = plain.substr(0, plain.find('\0'));
    // OpenSSL's error queue is per thread and may hold older entries; ERR_get_error takes the
    // oldest, which would then name the wrong reason.
    ERR_clear_error();
    const std::optional<std::string> cipher = key->encrypt(text);
    if (!cipher) {
        const unsigned long code = ERR_get_error();
        char reason[256] = "";
        if (code)
            ERR_error_string_n(code, reason, sizeof reason);
        std::printf("\nline:%.3d %s failed:\nCode: %lu\n%s\n\n", 226, "Encript", code, reason);
        std::fflush(stdout);
        return kRsaKeyUnreadable;
    }
    // A null `out` gives the same code as a short one, and `length` is left unchanged.
    if (!out || cipher->size() > length) {
        std::fputs("the out array is too small\n", stderr);
        return kRsaOutTooSmall;
    }
    std::memcpy(out, cipher->data(), cipher->size());
    length = cipher->size();
    return kRsaEncryptOk;
}
