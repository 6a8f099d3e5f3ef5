#pragma once
// What a person may change about the demo enterprise without rebuilding: the
// sign-in password is a setting (a file or the environment) without a built-in
// value, everything else has a fixed value. Plain value; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct DemoSettings {
  static constexpr const char* kPasswordVariable = "CORVELA_DEMO_PASSWORD";
  static constexpr const char* kPersonsVariable = "CORVELA_DEMO_PERSONS";
  static constexpr const char* kNoteQuotaVariable = "CORVELA_DEMO_NOTE_QUOTA";
  static constexpr const char* kPaymentSimulatorVariable = "CORVELA_DEMO_PAYMENT_SIMULATOR";
  static constexpr int kMaxNoteQuota = 100000;

  std::string enterprise = "demo";  // the enterprise name typed at sign-in
  std::string userName = "zhangsan";
  std::string password;  // empty: nobody can sign in
  std::string versionName = "0.1";   // what the version check reports as the latest
  std::string tokenLifetime = "604800";  // seconds, as the sign-in answer states it
  // Whether an enveloped directory request is answered in the envelope too;
  // the client reads either.
  bool sealDirectoryAnswers = true;
  // How many persons the generated directory holds (400 to 20,000).
  int persons = 3000;
  // How many group SMS the demo enterprise pays for; after them the server
  // answers that the allowance is used up.
  int noteQuota = 20;
  // Whether every picture upload is refused (for trying the failure mark);
  // CORVELA_DEMO_REFUSE_UPLOADS=1 sets it.
  bool refuseUploads = false;
  static constexpr const char* kRefuseUploadsVariable = "CORVELA_DEMO_REFUSE_UPLOADS";
  // Whether the payment simulator answers (CORVELA_DEMO_PAYMENT_SIMULATOR
  // "1"): `make run` pays through it, as no payment application is there.
  bool paymentSimulator = false;

  // The defaults above with CORVELA_DEMO_PASSWORD as the password when it is
  // set and not empty, and CORVELA_DEMO_PERSONS as the size when it is a
  // number in range, and CORVELA_DEMO_NOTE_QUOTA as the SMS allowance when it
  // is a number from 0 to kMaxNoteQuota.
  static DemoSettings fromEnvironment();

  // `text` as an SMS allowance: digits only, 0 to kMaxNoteQuota.
  static std::optional<int> parseNoteQuota(std::string_view text);

  // The first line of the file at `path`, without its line end; none when
  // the file cannot be read or that line is empty.
  static std::optional<std::string> passwordFromFile(const std::string& path);

  // A fresh random password the sign-in form takes: 12 letters and digits.
  static std::string randomPassword();

  // `text` as a directory size: digits only, 400 to 20,000.
  static std::optional<int> parsePersons(std::string_view text);

  // The sign-in form takes 6 to 16 characters; a password outside that range
  // could never be typed in, so the server refuses to start with it.
  static bool isUsablePassword(std::string_view password);
};

}  // namespace devserver
