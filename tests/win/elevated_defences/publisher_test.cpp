// The publisher check with the real stub.exe: a signed web stub runs the
// setup file beside it only when the same certificate signed it. Keys and
// signatures are made for the test with the Linux side's openssl and
// osslsigncode, which Wine starts by their Unix paths.
#include "tests/win/setup/setup_driver.h"

#include "tests/win/elevated_defences/test_signer.h"
#include "tests/support/wine_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using namespace setuptest;

// Packed into both the package and the web stub, so the token alone lets an unsigned stub accept
// the package beside it.
const char kToken[] = "Publisher-Token";

using signing::Signer;

// A web stub and a package side by side in "web"; ok is true only when both packs succeed.
struct WebBeside {
    testsupport::TempDir dir;
    std::string stub, package, record;
    bool ok = false;
    WebBeside() {
        MakePayload(dir.file("pay"));
        CreateDirectoryA(dir.file("web").c_str(), nullptr);
        stub = dir.file("web") + "\\WebSetup.exe";
        package = dir.file("web") + "\\Package.exe";
        record = dir.file("record.txt");
        // The source does not answer: the file beside the stub is used.
        ok = Pack(dir.file("pay"), package, std::string("--download-token ") + kToken) &&
             Pack("", stub,
                  "--web-download --download-source \"http://127.0.0.1:9\" "
                  "--download-file Package.exe --download-token " +
                      std::string(kToken));
        // Signing writes the stub anew, which is why the test calls GiveOwnTime again after each
        // Sign.
        GiveOwnTime(stub);
    }
    StubRun Run() const {
        // Every box is closed, so a refusal box ends the run instead of waiting for an answer.
        const BoxAnswer close = [](const Box& b) { PostMessageA(b.window, WM_CLOSE, 0, 0); };
        return RunStub("\"" + stub + "\"", {{"STANDIN_ENGINE_RECORD", record}}, close);
    }
    bool EngineRan() const { return !ReadRecord(record).empty(); }
};

TEST(PublisherCheck, ASignedStubRunsOnlyWhatItsOwnCertificateSigned) {
    if (!signing::Available()) GTEST_SKIP() << "needs Wine and osslsigncode";
    testsupport::TempDir keys;
    const Signer vendor(keys, "vendor"), other(keys, "other");
    ASSERT_TRUE(vendor.ok && other.ok);

    // Only SameSigner runs; the others are refused with one box, and the package is left in place.
    enum class Package { SameSigner, OtherSigner, Unsigned, ChangedAfterSigning };
    const struct {
        const char* name;
        Package package;
        bool runs;
    } cases[] = {
        {"same signer", Package::SameSigner, true},
        {"another signer of the same name", Package::OtherSigner, false},
        {"unsigned", Package::Unsigned, false},
        {"signed, then changed", Package::ChangedAfterSigning, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebBeside w;
        ASSERT_TRUE(w.ok);
        ASSERT_TRUE(vendor.Sign(w.stub));
        GiveOwnTime(w.stub);
        // ChangedAfterSigning gets a valid vendor signature first, then a one-bit change below, so
        // only the content check can refuse it.
        if (c.package == Package::SameSigner || c.package == Package::ChangedAfterSigning) {
            ASSERT_TRUE(vendor.Sign(w.package));
        }
        if (c.package == Package::OtherSigner) {
            ASSERT_TRUE(other.Sign(w.package));
        }
        if (c.package == Package::ChangedAfterSigning) {
            std::string bytes = testsupport::ReadWholeFile(w.package);
            ASSERT_GT(bytes.size(), 4096u);
            // For a 100000-byte file, byte 50000 has its lowest bit flipped, so the content no
            // longer matches the signature.
            bytes[bytes.size() / 2] ^= 0x01;
            ASSERT_TRUE(testsupport::WriteWholeFile(w.package, bytes));
        }
        const StubRun r = w.Run();
        EXPECT_EQ(w.EngineRan(), c.runs);
        if (!c.runs) {
            ASSERT_EQ(r.boxes.size(), 1u);
            EXPECT_NE(r.boxes[0].text.find("not signed by the publisher"), std::string::npos)
                << r.boxes[0].text;
            EXPECT_TRUE(Exists(w.package)) << "a file beside the stub is not ours to delete";
        }
    }
}

// Without a signature on the stub no publisher check applies: the matching token alone runs the
// package, with no box.
TEST(PublisherCheck, AnUnsignedStubKeepsTheTokenRule) {
    WebBeside w;
    ASSERT_TRUE(w.ok);
    const StubRun r = w.Run();
    EXPECT_TRUE(w.EngineRan());
    EXPECT_TRUE(r.boxes.empty());
}

} // namespace
