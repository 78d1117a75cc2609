// Installation runs of a build that checks the vendor's signature: the signed manifest first,
// then every file taken from the server, reused or run must be one it vouches for.
//
// The key pair was made once with openssl; only its public half is here. SHA256SUMS lists the
// fixture's served bodies ("body of <path>") and kSignature is its signature, as
// `openssl dgst -sha256 -sign` wrote it.
#include <gtest/gtest.h>

#include "crypto/manifest.h"
#include "unit/installer/installation_fixture.h"

namespace ov {
namespace {

const std::string kVendorKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEXMjgdMrcHKVJWs9WWeKbb9r5cL/i\n"
    "v5DKiUqKRf76GkZvgkNS5o5GurMpAhZAQxdgIpySbkp3A0D5TMB6qhAO7Q==\n"
    "-----END PUBLIC KEY-----\n";
const std::string kManifest =
    "3bb1f09f6928fd7705d968f3a74877ebe930900c9a4d2ed43ea744ac027c5e00  Firebird3.0.exe\n"
    "247d55357c323a589991e8fe6df189a307210e3122d02c827c59a6fa4c0c8fb1  RAR.exe\n"
    "75cba3f845f4622fa09859ca96d827d7db69856caacfea2b7a4a057f15226d9a  "
    "Ovilar.Conserto/executavel.rar\n"
    "1ef7d300bd1709fdd3666006d2373afb5f51ff0595cce43368cd7ac503553989  arquivos.rar\n"
    "0196c95d8e7c6382196020aaa0ffa42bec50dedd2e2b94c620dbe916684c8fe3  "
    "Ovilar.Conserto/Banco21.rar\n"
    "613f23455f57e4ac201c74b14198bb6345a8c589c36e6e65b0094ecc074c1d24  "
    "Ovilar.Conserto/Banco30.rar\n";
const char kSignatureHex[] =
    "3045022013860d34e8a656a2c0c378d54fdb7b1e23cd9de3d347b8fc5f8adcac6dd6f483022100e34d68dd91"
    "60ec2c82dd78d5a12f93e0f03f9ce889a649639e7331b731a3cc86";

const std::string kChecking = "Conferindo a assinatura digital dos arquivos do servidor";
const std::string kNotVouched = "n\u00e3o confere com a assinatura digital do fornecedor";
const std::string kServerFiles =
    "os arquivos do servidor n\u00e3o correspondem aos que o fornecedor assinou";

// Turns each pair of hex digits into one byte, so "3f0" gives the single byte 0x3f; a trailing odd
// digit is dropped because a pair needs at + 1 < size.
std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

// The fixture's computer with a signed build and a signed server.
struct SignedInstallation : Installation {
  // Setting the signing key turns on signature checking for this workflow; the manifest and its
  // detached signature are then served beside the other files under kBase.
  SignedInstallation() {
    context.SigningKeyPem = kVendorKey;
    downloader.Served[kBase + "SHA256SUMS"] = kManifest;
    downloader.Served[kBase + "SHA256SUMS.sig"] = Bytes(kSignatureHex);
  }
};

// Joins gtest's fixture with SignedInstallation so test bodies reach workflow, ui, platform and
// downloader directly.
class SignedInstallationTest : public ::testing::Test, public SignedInstallation {};

TEST_F(SignedInstallationTest, TheSignedManifestComesFirstAndEveryFileIsTakenOnce) {
  // A stale manifest already on disk must not be trusted: the run still downloads SHA256SUMS first
  // and overwrites this copy.
  platform.Files.Put(kIp + "SHA256SUMS", "an earlier run's manifest");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  // Banco21.rar is listed in the manifest but absent here, so a manifest entry alone does not
  // cause a download; each listed file appears at most once.
  EXPECT_EQ(Urls(), (std::vector<std::string>{"SHA256SUMS", "SHA256SUMS.sig", "Firebird3.0.exe",
                                              "RAR.exe", "Ovilar.Conserto/executavel.rar",
                                              "arquivos.rar", "Ovilar.Conserto/Banco30.rar"}));
  // The signature check is announced as the fourth log line, after the manifest and its signature
  // are fetched.
  EXPECT_EQ(ui.Log[3], kChecking);
  EXPECT_EQ(platform.Files.Content(kIp + "SHA256SUMS"), kManifest);
  // The same desc.bat runs three times in a row; only instalandoversao.bat precedes them and
  // instala.bat follows.
  EXPECT_EQ(RunFiles(), (std::vector<std::string>{"instalandoversao.bat", "desc.bat", "desc.bat",
                                                  "desc.bat", "instala.bat"}));
  EXPECT_TRUE(ui.Errors.empty());
}

// A server whose manifest is missing or not signed by the vendor: the run stops before any
// other download, and nothing runs.
TEST(SignedInstallationManifest, AManifestThatIsNotTheVendorsStopsBeforeAnyOtherDownload) {
  std::string tampered = kManifest;
  // Changes the first hash digit from '3' to '4', so the manifest text no longer matches
  // kSignatureHex.
  tampered[0] = '4';
  // Keeps the first 70 signature bytes and appends 0x01, giving a signature that differs from the
  // vendor's.
  const std::string other_signature = Bytes(kSignatureHex).substr(0, 70) + std::string(1, '\x01');
  // Failures entries take precedence over Served, so the manifest is reported as an HTTP 404 even
  // though a body is served.
  DownloadResult not_found = DownloadResult::Failure(DownloadCause::ServerError);
  not_found.HttpCode = 404;
  const struct {
    const char* name;
    std::string manifest, signature;
    bool manifest_missing;
    std::string wanted;
  } cases[] = {
      {"tampered manifest", tampered, Bytes(kSignatureHex), false,
       "A assinatura digital da lista de arquivos do servidor (SHA256SUMS) n\u00e3o confere com "
       "a do fornecedor: " +
           kServerFiles + ". Nenhum arquivo foi baixado nem executado."},
      {"damaged signature", kManifest, other_signature, false, kServerFiles},
      {"empty signature", kManifest, "", false, kServerFiles},
      {"no manifest", kManifest, Bytes(kSignatureHex), true,
       "Falha no download de SHA256SUMS (" + kBase +
           "SHA256SUMS): arquivo n\u00e3o encontrado no servidor (HTTP 404). Sem a lista de "
           "arquivos assinada pelo fornecedor nenhum arquivo \u00e9 baixado nem executado."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture per case keeps files, logs and URLs from one case out of the next.
    SignedInstallation t;
    t.downloader.Served[kBase + "SHA256SUMS"] = c.manifest;
    t.downloader.Served[kBase + "SHA256SUMS.sig"] = c.signature;
    if (c.manifest_missing) t.downloader.Failures[kBase + "SHA256SUMS"] = {not_found};
    EXPECT_EQ(t.workflow.BtnInstalarClick(), InstallOutcome::Failed);
    // rfind with position 0 is a prefix test, so only SHA256SUMS and SHA256SUMS.sig may have been
    // requested.
    for (const std::string& url : t.Urls()) EXPECT_EQ(url.rfind("SHA256SUMS", 0), 0u) << url;
    EXPECT_TRUE(t.platform.Shell.Runs.empty());
    // ASSERT ends the case here so Errors[0] below is never read from an empty vector.
    ASSERT_EQ(t.ui.Errors.size(), 1u);
    EXPECT_NE(t.ui.Errors[0].find(c.wanted), std::string::npos) << t.ui.Errors[0];
    EXPECT_TRUE(AnyContains(t.ui.Log, c.wanted));
    // A server without its manifest may be in the middle of publishing; a refused signature
    // comes back on every run.
    EXPECT_EQ(t.ui.Errors[0].find(kRerunNeedsAMend) != std::string::npos, !c.manifest_missing);
  }
}

TEST_F(SignedInstallationTest, ATamperedProgramOnTheServerIsDiscardedAndARerunAfterTheFixWorks) {
  // This body is not the one the manifest vouches for.
  downloader.Served[kBase + "RAR.exe"] = "body of RAR.exe, with a virus";
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Failed);
  // Neither the finished file nor its .part download is left behind for a later run to reuse.
  EXPECT_FALSE(platform.Files.FileExists(kIp + "RAR.exe"));
  EXPECT_FALSE(platform.Files.FileExists(kIp + "RAR.exe.part"));
  EXPECT_EQ(RunFiles(), std::vector<std::string>{"instalandoversao.bat"});  // nothing later
  // The last request is RAR.exe itself: the refused file is not fetched again and nothing after it
  // is fetched.
  EXPECT_EQ(Urls().back(), "RAR.exe");  // refused at once, never retried
  ASSERT_EQ(ui.Errors.size(), 1u);
  const std::string line = "Falha no download de RAR.exe (" + kBase +
                           "RAR.exe): o arquivo recebido " + kNotVouched + ": " + kServerFiles +
                           ". O arquivo foi descartado e nada dele foi executado.";
  EXPECT_EQ(ui.Log.back(), line);
  EXPECT_NE(ui.Errors[0].find(line), std::string::npos);
  // The error asks for a change before rerunning rather than promising that a rerun resumes.
  EXPECT_NE(ui.Errors[0].find(kRerunNeedsAMend), std::string::npos) << ui.Errors[0];
  EXPECT_EQ(ui.Errors[0].find(kRerunResumes), std::string::npos);

  // Serving the vouched body and clicking again on the same fixture completes, so the refusal
  // leaves nothing that blocks a second run.
  downloader.Served[kBase + "RAR.exe"] = "body of RAR.exe";
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  EXPECT_EQ(platform.Files.Content(kIp + "RAR.exe"), "body of RAR.exe");
}

TEST_F(SignedInstallationTest, AReusedSetupIsRunOnlyWhenVouchedForElseDownloadedAgain) {
  // A setup already on disk whose content matches the manifest.
  const std::string setup = kIp + "Programas\\Firebird3.0.exe";
  platform.Files.Put(setup, "body of Firebird3.0.exe");
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Completed);
  // Index 2 follows the manifest and signature; RAR.exe there means Firebird3.0.exe was not
  // downloaded.
  EXPECT_EQ(Urls()[2], "RAR.exe");  // the vouched setup was reused

  SignedInstallation planted;
  // Content that does not match the manifest, as a captive portal page might leave behind.
  planted.platform.Files.Put(setup, "<html>Entre na rede Wi-Fi</html>");
  std::string setup_at_run;
  // Records the setup's content at the moment the first batch runs, then runs it as the fixture
  // normally would.
  planted.platform.Shell.OnRun = [&](const std::string& file) {
    if (file == kIp + "instalandoversao.bat") setup_at_run = planted.platform.Files.Content(setup);
    return planted.RunProgram(file);
  };
  EXPECT_EQ(planted.workflow.BtnInstalarClick(), InstallOutcome::Completed);
  // The planted copy was replaced by the downloaded one before anything ran.
  EXPECT_EQ(setup_at_run, "body of Firebird3.0.exe");
  EXPECT_EQ(planted.Urls()[2], "Firebird3.0.exe");
  EXPECT_TRUE(Contains(planted.ui.Log, "O arquivo " + setup + " " + kNotVouched +
                                           ". Ele n\u00e3o ser\u00e1 usado; uma nova c\u00f3pia "
                                           "ser\u00e1 baixada."));
}

TEST_F(SignedInstallationTest, AProgramChangedAfterItsDownloadIsNotRun) {
  // While executavel.rar is being transferred, RAR.exe, already downloaded and checked, is
  // overwritten on disk.
  downloader.DuringTransfer = [this] {
    if (platform.Files.FileExists(kIp + "executavel.rar.part"))
      platform.Files.Put(kIp + "RAR.exe", "swapped by another user");
  };
  EXPECT_EQ(workflow.BtnInstalarClick(), InstallOutcome::Failed);
  // Only the first batch ran; the changed RAR.exe is rechecked before use and refused.
  EXPECT_EQ(RunFiles(), std::vector<std::string>{"instalandoversao.bat"});
  // The extraction batch was never written, so no step using RAR.exe could start.
  EXPECT_FALSE(platform.Files.FileExists(kIp + "desc.bat"));
  ASSERT_EQ(ui.Errors.size(), 1u);
  EXPECT_NE(ui.Errors[0].find("O arquivo " + kIp + "RAR.exe " + kNotVouched +
                              ". Ele n\u00e3o foi executado: foi alterado depois do download"),
            std::string::npos)
      << ui.Errors[0];
}

}  // namespace
}  // namespace ov
