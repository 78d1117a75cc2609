// The TLS slot's plug-in interface: the installed plug-in refuses TLS with its own text, and
// Assign copies exactly the settings a new connection needs.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "net/ssl_custom.h"
#include "net/ssl_none.h"

namespace ov {
namespace {

// TSSLNone::Create with a null owner gives a plug-in whose name and version text say that TLS is
// absent. Before any call its LastError is 0, and the compliance level of -1, GetVerifyCert of 1
// and peer serial of -1 are its starting values.
TEST(SslPlugin, PluginWithoutTlsDescribesItself) {
  const std::unique_ptr<TCustomSSL> ssl = TSSLNone::Create(nullptr);
  EXPECT_EQ(ssl->LibName(), "ssl_none");
  EXPECT_EQ(ssl->LibVersion(), "Without SSL support");
  EXPECT_EQ(ssl->LastError(), 0);
  EXPECT_EQ(ssl->CertComplianceLevel, -1);
  EXPECT_EQ(ssl->GetVerifyCert(), 1);
  EXPECT_EQ(ssl->GetPeerSerialNo(), -1);
}

// Every operation that would need TLS fails the same way and leaves TLS inactive.
TEST(SslPlugin, EveryTlsOperationIsRefused) {
  // One byte shared by reference with the send and receive checks, so each call gets a real
  // one-byte buffer.
  char byte = 0;
  using Operation = std::function<bool(TSSLNone&)>;  // true when the result says "refused"
  // Each entry pairs a name, which labels a failed expectation, with a check that maps the
  // operation's own failure result to true: false from the bool calls, -1 from the buffer calls,
  // and 0 from WaitingData.
  const std::vector<std::pair<const char*, Operation>> operations = {
      {"Connect", [](TSSLNone& s) { return !s.Connect(); }},
      {"Accept", [](TSSLNone& s) { return !s.Accept(); }},
      {"Shutdown", [](TSSLNone& s) { return !s.Shutdown(); }},
      {"BiShutdown", [](TSSLNone& s) { return !s.BiShutdown(); }},
      {"SendBuffer", [&](TSSLNone& s) { return s.SendBuffer(&byte, 1) == -1; }},
      {"RecvBuffer", [&](TSSLNone& s) { return s.RecvBuffer(&byte, 1) == -1; }},
      {"WaitingData", [](TSSLNone& s) { return s.WaitingData() == 0; }},
  };
  for (const auto& [name, refused] : operations) {
    // A new plug-in for each operation, so the error checked below comes from that one call and
    // not from an earlier one.
    TSSLNone ssl(nullptr);
    EXPECT_TRUE(refused(ssl)) << name;
    EXPECT_EQ(ssl.LastError(), -1) << name;
    EXPECT_EQ(ssl.LastErrorDesc(), "SSL/TLS support is not compiled!") << name;
    EXPECT_FALSE(ssl.SSLEnabled()) << name;
  }
}

// Assign copies the credentials, the TLS file names and in-memory blobs, the compliance level and
// the SNI host. The three SSH channel fields and OnVerifyCert keep the fresh target's empty
// values.
TEST(SslPlugin, AssignCopiesSettingsButNotEventChannelOrOwner) {
  TSSLNone source(nullptr);
  source.Username = "u";
  source.Password = "p";
  source.VerifyCert = true;
  source.SSLType = TSSLType::LT_TLSv1_2;
  source.KeyPassword = "k";
  source.Ciphers = "HIGH";
  source.CertificateFile = "c.pem";
  source.PrivateKeyFile = "k.pem";
  // The CA file goes in through a setter and comes back through CertCAFile(), unlike the plain
  // fields.
  source.SetCertCAFile("ca.pem");
  source.CertCA = "ca-bytes";
  source.TrustCertificate = "t-bytes";
  source.TrustCertificateFile = "t.pem";
  source.Certificate = "c-bytes";
  source.PrivateKey = "k-bytes";
  source.PFX = "pfx-bytes";
  source.PFXfile = "x.pfx";
  source.CertComplianceLevel = 3;
  source.SNIHost = "example.org";
  source.SSHChannelType = "session";
  source.SSHChannelArg1 = "a1";
  source.SSHChannelArg2 = "a2";
  // A handler is set on the source so that the final check can show Assign does not carry it over.
  source.OnVerifyCert = [](TCustomSSL&) { return true; };

  TSSLNone target(nullptr);
  target.Assign(source);
  EXPECT_EQ(target.Username, "u");
  EXPECT_EQ(target.Password, "p");
  EXPECT_TRUE(target.VerifyCert);
  EXPECT_EQ(target.SSLType, TSSLType::LT_TLSv1_2);
  EXPECT_EQ(target.KeyPassword, "k");
  EXPECT_EQ(target.Ciphers, "HIGH");
  EXPECT_EQ(target.CertificateFile, "c.pem");
  EXPECT_EQ(target.PrivateKeyFile, "k.pem");
  EXPECT_EQ(target.CertCAFile(), "ca.pem");
  EXPECT_EQ(target.CertCA, "ca-bytes");
  EXPECT_EQ(target.TrustCertificate, "t-bytes");
  EXPECT_EQ(target.TrustCertificateFile, "t.pem");
  EXPECT_EQ(target.Certificate, "c-bytes");
  EXPECT_EQ(target.PrivateKey, "k-bytes");
  EXPECT_EQ(target.PFX, "pfx-bytes");
  EXPECT_EQ(target.PFXfile, "x.pfx");
  EXPECT_EQ(target.CertComplianceLevel, 3);
  EXPECT_EQ(target.SNIHost, "example.org");
  // The source set all three of these, so the empty values show that Assign skipped them.
  EXPECT_EQ(target.SSHChannelType, "");
  EXPECT_EQ(target.SSHChannelArg1, "");
  EXPECT_EQ(target.SSHChannelArg2, "");
  EXPECT_FALSE(target.OnVerifyCert);
}

}  // namespace
}  // namespace ov
