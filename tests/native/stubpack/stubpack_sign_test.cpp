// Signing in stubpack build: options that do not go together are usage
// errors, the key password reaches osslsigncode only in a file, and the
// output is replaced only once its signature verifies. The certificates come
// from a throw-away CA made here.
#include "tests/native/stubpack/cli_runner.h"
#include "tests/native/stubpack/tool_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using stubpacktest::CliRun;
using stubpacktest::ReadFile;
using stubpacktest::RunTool;
using stubpacktest::WriteFile;

namespace {

// Every test starts with out/p.exe holding "earlier output", which failing runs must leave as it
// is.
class StubpackSign : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(stubpacktest::Stubpack())) GTEST_SKIP() << "stubpack is not built";
        dir_ = stubpacktest::FreshTestDir("stubpack_sign_");
        WriteFile(dir_ / "stub.exe", stubpacktest::SyntheticStub());
        WriteFile(dir_ / "pay" / "Engine.exe", "engine bytes");
        WriteFile(dir_ / "out" / "p.exe", "earlier output");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& rel) { return (dir_ / rel).string(); }
    // The stub path is a parameter because the verifying test needs a real stub, not the synthetic
    // one.
    std::string Build(const std::string& stub, const std::string& more) {
        return "build --quiet --stub " + stub + " --payload " + P("pay") + " --out " +
               P("out/p.exe") + " " + more;
    }
    // Runs cmd through the shell with all output discarded; it returns true only on exit status 0.
    bool Sh(const std::string& cmd) {
        return std::system(("{ " + cmd + "; } >/dev/null 2>&1").c_str()) == 0;
    }
    // A CA, a code-signing certificate it issued with a key under password
    // "pw-1234", the same in a PKCS#12 file, and a second, unrelated CA.
    void MakeCertificates() {
        // All keys are on the P-256 curve.
        std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 ";
        // Both CAs are self-signed, with unencrypted keys (-nodes), valid for two days, and marked
        // as CAs that may sign certificates.
        for (const char* ca : {"ca", "other"})
            ASSERT_TRUE(Sh("openssl req -x509" + ec + "-nodes -keyout " + P(ca) + ".key -out " +
                           P(ca) + ".pem -days 2 -subj /CN=" + ca +
                           " -addext basicConstraints=critical,CA:TRUE"
                           " -addext keyUsage=keyCertSign"));
        WriteFile(dir_ / "ext", "extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n");
        WriteFile(dir_ / "pass.txt", "pw-1234");
        WriteFile(dir_ / "pass2.txt", "pw-1234"); // openssl reads one file once
        WriteFile(dir_ / "wrong.txt", "not-it");
        // The leaf key is encrypted with the password in pass.txt.
        ASSERT_TRUE(Sh("openssl req" + ec + "-keyout " + P("leaf.key") + " -passout file:" +
                       P("pass.txt") + " -out " + P("leaf.csr") + " -subj /CN=Signer"));
        // The CA signs the request, and the ext file adds the code-signing and digital-signature
        // usages; -CAcreateserial writes a serial file next to ca.pem.
        ASSERT_TRUE(Sh("openssl x509 -req -in " + P("leaf.csr") + " -CA " + P("ca.pem") +
                       " -CAkey " + P("ca.key") + " -CAcreateserial -out " + P("leaf.pem") +
                       " -days 2 -extfile " + P("ext")));
        // The PKCS#12 file holds the leaf certificate, its key and ca.pem. The key's password is
        // read from pass.txt, and the same password protects the output through pass2.txt.
        ASSERT_TRUE(Sh("openssl pkcs12 -export -in " + P("leaf.pem") + " -inkey " + P("leaf.key") +
                       " -certfile " + P("ca.pem") + " -passin file:" + P("pass.txt") +
                       " -passout file:" + P("pass2.txt") + " -out " + P("leaf.p12")));
    }
    fs::path dir_;
};

// Each option set must be refused with exit code 2 and leave p.exe as it was. The sets are signing
// options without --sign, --sign without a full key source, both a certificate pair and a PKCS#12
// file, two password sources, and a password given on the command line.
TEST_F(StubpackSign, OptionsThatDoNotGoTogetherAreUsageErrors) {
    WriteFile(dir_ / "c.pem", "x");
    const std::string c = P("c.pem");
    for (const std::string& more :
         {"--cert " + c, "--key " + c, "--pkcs12 " + c, "--sign-pass-file " + c,
          std::string("--sign-pass-env PW"), std::string("--timestamp http://ts.example/"),
          "--ca " + c, "--cert " + c + " --key " + c, std::string("--sign"), "--sign --cert " + c,
          "--sign --cert " + c + " --key " + c + " --pkcs12 " + c,
          "--sign --pkcs12 " + c + " --sign-pass-file " + c + " --sign-pass-env PW",
          "--sign --pkcs12 " + c + " --sign-pass secret"}) {
        CliRun r = RunTool(Build(P("stub.exe"), more));
        EXPECT_EQ(r.code, 2) << more << "\n" << r.err;
        EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe"), "earlier output") << more;
    }
}

TEST_F(StubpackSign, PasswordGoesInAFileAndTheTimeStampServerIsPassedOn) {
    // A stand-in osslsigncode that records what it is given.
    WriteFile(
        dir_ / "bin" / "osslsigncode",
        "#!/bin/sh\necho \"$@\" >>" + P("args") +
            "\ncmd=$1; shift\n"
            "while [ $# -gt 0 ]; do case $1 in -in) in=$2; shift;; -out) out=$2; shift;;\n"
            "  -readpass) cp \"$2\" " +
            P("seen-pass") +
            "; shift;; esac; shift; done\n"
            "if [ \"$cmd\" = sign ]; then cp \"$in\" \"$out\"; else\n"
            "  printf 'Current message digest : AB\\nCalculated message digest : AB\\n'; fi\n");
    // The script logs every call's arguments and copies the file after -readpass to seen-pass. For
    // sign it copies input to output unchanged; for any other command it prints two equal digest
    // lines, and the build is expected to succeed with that answer.
    fs::permissions(dir_ / "bin" / "osslsigncode", fs::perms::all);
    WriteFile(dir_ / "k.p12", "x");
    // The password lives only in STUBPACK_TEST_PW, which is set in the prefix for this run.
    CliRun r = RunTool(Build(P("stub.exe"), "--sign --pkcs12 " + P("k.p12") +
                                                " --sign-pass-env STUBPACK_TEST_PW --ca " +
                                                P("k.p12") + " --timestamp http://ts.example/"),
                       "PATH=" + P("bin") + ":/usr/bin:/bin STUBPACK_TEST_PW=env-secret-9");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string args = ReadFile(dir_ / "args");
    // The secret must not appear among the arguments, only inside the file named after -readpass.
    EXPECT_EQ(args.find("env-secret-9"), std::string::npos) << args;
    EXPECT_NE(args.find("-readpass "), std::string::npos) << args;
    EXPECT_NE(args.find("-ts http://ts.example/"), std::string::npos) << args;
    EXPECT_EQ(ReadFile(dir_ / "seen-pass"), "env-secret-9");
    // The password file is gone with the run.
    EXPECT_EQ(stubpacktest::Names(P("out")), (std::set<std::string>{"p.exe"}));
}

TEST_F(StubpackSign, OutputIsReplacedOnlyOnceItsSignatureVerifies) {
    // The test needs the installed osslsigncode and openssl and a stub under STUB_SOURCE/dist, and
    // is skipped otherwise.
    if (!Sh("command -v osslsigncode && command -v openssl"))
        GTEST_SKIP() << "osslsigncode or openssl missing";
    const char* source = std::getenv("STUB_SOURCE");
    fs::path real = source ? fs::path(source) / "dist" / "stub.exe" : fs::path();
    if (real.empty() || !fs::exists(real)) GTEST_SKIP() << "dist/stub.exe not built";
    MakeCertificates();
    const std::string pair = "--sign --cert " + P("leaf.pem") + " --key " + P("leaf.key");
    // code is the expected exit status and message a substring of stderr. An empty message matches
    // any stderr, since find("") returns 0.
    struct Case {
        std::string name, more, env;
        int code;
        std::string message;
    } cases[] = {
        {"wrong password", pair + " --sign-pass-file " + P("wrong.txt") + " --ca " + P("ca.pem"),
         "", 1, "osslsigncode failed"},
        {"missing key file",
         "--sign --cert " + P("leaf.pem") + " --key " + P("none.key") + " --ca " + P("ca.pem"), "",
         1, "none.key"},
        {"does not chain to the given CA",
         pair + " --sign-pass-file " + P("pass.txt") + " --ca " + P("other.pem"), "", 1,
         "does not verify"},
        {"unset password variable", pair + " --sign-pass-env STUBPACK_NO_SUCH_VAR", "", 1,
         "STUBPACK_NO_SUCH_VAR"},
        {"certificate and key, password file",
         pair + " --sign-pass-file " + P("pass.txt") + " --ca " + P("ca.pem"), "", 0, ""},
        {"PKCS#12, password from the environment",
         "--sign --pkcs12 " + P("leaf.p12") + " --sign-pass-env STUBPACK_TEST_PW", "", 0, ""},
    };
    // p.exe is rewritten before each case. STUBPACK_TEST_PW is set to the key password for all
    // cases, but only the PKCS#12 case names it.
    for (const Case& c : cases) {
        WriteFile(dir_ / "out" / "p.exe", "earlier output");
        CliRun r = RunTool(Build(real.string(), c.more), "STUBPACK_TEST_PW=pw-1234");
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        // Whether the run succeeds or fails, no password file or staging file may remain beside
        // p.exe.
        EXPECT_EQ(stubpacktest::Names(P("out")), (std::set<std::string>{"p.exe"})) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(ReadFile(dir_ / "out" / "p.exe"), "earlier output") << c.name;
            continue;
        }
        // A successful case must verify against ca.pem and still extract to the original payload,
        // so signing kept the package readable.
        EXPECT_TRUE(Sh("osslsigncode verify -CAfile " + P("ca.pem") + " -in " + P("out/p.exe")))
            << c.name;
        EXPECT_EQ(RunTool("extract " + P("out/p.exe") + " " + P("x")).code, 0) << c.name;
        EXPECT_EQ(ReadFile(dir_ / "x" / "Engine.exe"), "engine bytes") << c.name;
    }
}

} // namespace
