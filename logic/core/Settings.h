#pragma once
// The logic library's settings, read fresh on every call (nothing cached):
// server addresses and key from the user defaults, token and pass code from
// the keychain, the device identifier and the data folder. Request bodies
// and queries are built with platform::text::QueryBuilder. Main thread.

#include <string>

// The API base address ("kAddress"), ending in "/"; the build's address,
// or $CORVELA_API_ADDRESS, when none is stored.
std::string getAddress();
// The push server as host:port ("kAliveAddress"); the build's address, or
// $CORVELA_ALIVE_ADDRESS, when none is stored.
std::string getAliveAddress();
std::string getPublicKeyAddress();
// The server's RSA public key as Base64 text ("rsakey").
std::string getPublicKey();
bool isDomainEnterprise();
// Keychain items "kToken" and "kPass"; a stored empty text counts as absent.
std::string getToken();
std::string getPass();
// True unless the first preferred language contains "zh".
bool isEnglishArea();
std::string getDeviceUID();

// The pieces that begin a request body: "imei=" and the device identifier,
// "&token=" and the token, "token=" and the token. Built with QueryBuilder,
// so each value is percent-encoded once (plain values stay as they are).
std::string getPublicRequestParameter();
std::string getTokenRequestParameter();
std::string appendTokenRequestFirst();

// The data folder, without a trailing "/": the documents folder, or on a
// jailbroken device the "Document" folder in the home directory (created
// when missing). The one rule for every file the application shares.
std::string getDocumentDir();
