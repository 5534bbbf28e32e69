// Detached Ed25519 signatures of the file list, over libcrypto: what signs
// verifies, and every altered piece is refused with its own reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/file_list_signature.h"
#include "assets/update_packer.h"
#include "support/temp_dir.h"

namespace assets {
namespace {

TEST(FileListSignature, OnlyTheSignedBytesWithTheRightKeyVerify) {
  const SigningKeyPair a = *GenerateSigningKeyPair();
  const SigningKeyPair b = *GenerateSigningKeyPair();
  ASSERT_EQ(a.publicHex.size(), 64u);
  EXPECT_EQ(PublicKeyHexOf(a.privatePem), a.publicHex);
  const std::string list = "a.kyrel3d|4|74b87337454200d4d33f80c4663dc5e5\n";
  const std::string sig = *SignDetached(a.privatePem, list);
  ASSERT_EQ(sig.size(), 129u);
  std::string flipped = sig;
  flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
  std::string upper = sig;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string key, bytes, signature;
    SignatureCheck want;
  } cases[] = {
      {"as signed", a.publicHex, list, sig, SignatureCheck::Valid},
      {"CRLF and a second line", a.publicHex, list, sig.substr(0, 128) + "\r\nmore\n", SignatureCheck::Valid},
      {"upper-case digits", a.publicHex, list, upper, SignatureCheck::Valid},
      {"one byte of the list changed", a.publicHex, "b" + list.substr(1), sig, SignatureCheck::Invalid},
      {"the list cut short", a.publicHex, list.substr(0, list.size() - 1), sig, SignatureCheck::Invalid},
      {"one digit of the signature changed", a.publicHex, list, flipped, SignatureCheck::Invalid},
      {"another key", b.publicHex, list, sig, SignatureCheck::Invalid},
      {"no key", "", list, sig, SignatureCheck::NoKey},
      {"short key", a.publicHex.substr(2), list, sig, SignatureCheck::BadKey},
      {"no signature", a.publicHex, list, "", SignatureCheck::Malformed},
      {"signature not hex", a.publicHex, list, std::string(128, 'z'), SignatureCheck::Malformed},
  };
  for (const Case& c : cases) EXPECT_EQ(VerifyDetached(c.key, c.bytes, c.signature), c.want) << c.what;
  EXPECT_EQ(SignDetached("not a key", list), std::nullopt);
  EXPECT_EQ(PublicKeyHexOf("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"), std::nullopt);
}

TEST(FileListSignature, TheToolsKeyPairIsOwnerOnlyAndSignsTheLists) {
  test_support::TempDir tmp{"zq_sig_"};
  ASSERT_TRUE(WriteKeyPair(tmp.path() / "k.pem", tmp.path() / "k.pub", nullptr));
  const auto perms = std::filesystem::status(tmp.path() / "k.pem").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  const std::string pem = *ReadKeyFile(tmp.path() / "k.pem");
  const std::string pub = tmp.Read("k.pub");
  EXPECT_EQ(*PublicKeyHexOf(pem) + "\n", pub);

  tmp.Write("plat/b.kyrel3d", "bb");
  tmp.Write("plat/a.kyrel3d", "aaaa");
  tmp.Write("plat/old.zip", "not listed");
  ASSERT_TRUE(WriteSignedFileList(tmp.path() / "plat", pem, nullptr));
  const std::string list = tmp.Read("plat/files.txt");
  EXPECT_EQ(list, "a.kyrel3d|4|74b87337454200d4d33f80c4663dc5e5\nb.kyrel3d|2|21ad0bd836b90d08f4cf640b4c298e7c\n");
  EXPECT_EQ(VerifyDetached(pub, list, tmp.Read("plat/files.txt.sig")), SignatureCheck::Valid);
  // Listing again does not list the lists themselves.
  ASSERT_TRUE(WriteSignedFileList(tmp.path() / "plat", pem, nullptr));
  EXPECT_EQ(tmp.Read("plat/files.txt"), list);
  std::string error;
  EXPECT_FALSE(WriteSignedFileList(tmp.path() / "plat", "bad key", &error));
  EXPECT_NE(error.find("Ed25519"), std::string::npos);
}

}  // namespace
}  // namespace assets
