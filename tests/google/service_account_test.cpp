#include "google/service_account.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "google/json_web_token.h"
#include "sandbox/search_console_service.h"
#include "support/temp_workspace.h"

namespace farrow::google {
namespace {

std::string decoded(std::string_view text) {
    std::string padded(text);
    for (char& c : padded) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    padded.append((4 - padded.size() % 4) % 4, '=');
    std::string out(padded.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(padded.data()),
                                  static_cast<int>(padded.size()));
    out.resize(static_cast<std::size_t>(n) - (padded.size() - text.size()));
    return out;
}

sandbox::SandboxAccount madeAccount() {
    std::string error;
    auto account = sandbox::makeSandboxAccount(error);
    EXPECT_TRUE(account) << error;
    return *account;
}

TEST(JsonWebToken, Base64UrlHasTheUrlAlphabetAndNoPadding) {
    EXPECT_EQ(base64Url(""), "");
    EXPECT_EQ(base64Url("f"), "Zg");
    EXPECT_EQ(base64Url("fo"), "Zm8");
    EXPECT_EQ(base64Url("foo"), "Zm9v");
    EXPECT_EQ(base64Url("\xfb\xff\xbf"), "-_-_");
}

TEST(JsonWebToken, IsSignedWithTheAccountsKeyAndCarriesTheGrantsClaims) {
    const sandbox::SandboxAccount made = madeAccount();
    const ServiceAccount account{made.clientEmail, made.privateKeyPem, made.privateKeyId,
                                 "http://127.0.0.1:9/token"};
    const base::TimePoint now{std::chrono::seconds(1'800'000'000)};
    const SignedToken token = signAssertion(account, now);
    ASSERT_TRUE(token.jwt) << token.error.reason;
    const std::string& jwt = *token.jwt;
    ASSERT_EQ(std::count(jwt.begin(), jwt.end(), '.'), 2);
    EXPECT_EQ(jwt.find('='), std::string::npos);
    const std::size_t dot1 = jwt.find('.');
    const std::size_t dot2 = jwt.rfind('.');

    const auto header = nlohmann::json::parse(decoded(jwt.substr(0, dot1)));
    EXPECT_EQ(header,
              (nlohmann::json{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", made.privateKeyId}}));
    const auto claims = nlohmann::json::parse(decoded(jwt.substr(dot1 + 1, dot2 - dot1 - 1)));
    EXPECT_EQ(claims["iss"], made.clientEmail);
    EXPECT_EQ(claims["scope"], "https://www.googleapis.com/auth/webmasters");
    EXPECT_EQ(claims["aud"], "http://127.0.0.1:9/token");
    EXPECT_EQ(claims["iat"], 1'800'000'000);
    EXPECT_EQ(claims["exp"], 1'800'003'600);

    // The signature holds for the public key, and not once the claims are touched.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(made.publicKeyPem.data(), static_cast<int>(made.publicKeyPem.size())),
        &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    ASSERT_TRUE(key);
    const std::string signature = decoded(jwt.substr(dot2 + 1));
    const auto verifies = [&](const std::string& input) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
               EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                signature.size(),
                                reinterpret_cast<const unsigned char*>(input.data()),
                                input.size()) == 1;
    };
    EXPECT_TRUE(verifies(jwt.substr(0, dot2)));
    std::string touched = jwt.substr(0, dot2);
    touched[dot1 + 3] ^= 1;
    EXPECT_FALSE(verifies(touched));
}

TEST(ServiceAccountFile, RefusesWhatCannotSignAndWarnsOfAFileOthersMayRead) {
    test::TempWorkspace dir;
    const sandbox::SandboxAccount made = madeAccount();
    const std::string good = sandbox::credentialsJson(made, "http://127.0.0.1:9/token");
    nlohmann::json broken = nlohmann::json::parse(good);
    broken["private_key"] = "-----BEGIN PRIVATE KEY-----\nMIIBroken\n-----END PRIVATE KEY-----\n";
    nlohmann::json user = nlohmann::json::parse(good);
    user["type"] = "authorized_user";
    nlohmann::json noUri = nlohmann::json::parse(good);
    noUri.erase("token_uri");
    struct Case {
        const char* name;
        std::string content;
        const char* words;
    } cases[] = {
        {"broken.json", broken.dump(), "private key is broken"},
        {"user.json", user.dump(), "no service account's key file"},
        {"nouri.json", noUri.dump(), "has no \"token_uri\""},
        {"text.json", "not json", "no service account's key file"},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.content);
        const LoadedAccount loaded = readServiceAccount(dir.file(c.name));
        EXPECT_FALSE(loaded.account) << c.name;
        EXPECT_NE(loaded.error.reason.find(c.words), std::string::npos) << loaded.error.reason;
        // The key itself is never part of the complaint.
        EXPECT_EQ(loaded.error.reason.find("PRIVATE KEY"), std::string::npos);
    }
    EXPECT_EQ(readServiceAccount(dir.file("none.json")).error.code, base::ErrorCode::NotFound);

    dir.write("open.json", good);
    ::chmod(dir.file("open.json").c_str(), 0644);
    const LoadedAccount open = readServiceAccount(dir.file("open.json"));
    ASSERT_TRUE(open.account) << open.error.reason;
    EXPECT_NE(open.warning.find("chmod 600 " + dir.file("open.json")), std::string::npos);
    ::chmod(dir.file("open.json").c_str(), 0600);
    EXPECT_EQ(readServiceAccount(dir.file("open.json")).warning, "");
}

TEST(ServiceAccountFile, IsTakenFromTheOptionThenTheVariableThenTheWorkspace) {
    const base::Workspace ws("/w");
    EXPECT_EQ(credentialsPath("/a.json", "/b.json", ws), "/a.json");
    EXPECT_EQ(credentialsPath("", "/b.json", ws), "/b.json");
    EXPECT_EQ(credentialsPath("", "", ws), "/w/google-credentials.json");
}

}  // namespace
}  // namespace farrow::google
