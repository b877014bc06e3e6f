// Registry and self-registration commands, run against the stand-in product
// tools of tests/fixtures/tools (regkey records its arguments in the registry
// file, cmdreg the files it registers).
#include "TRinstRegistry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TRinstFileOper_testutil.h"
#include "TRinstGlobals.h"

using opstest::Capture;
using opstest::Scratch;
using opstest::Updates;
using opstest::exists;
using opstest::readFile;
using opstest::writeFile;

namespace {

// A destination holding the product's tools, its name chosen to break any
// command that pastes it unquoted: a blank, a quote and a semicolon.
struct Product {
    // Declared first because members are built in declaration order and dest and common are both
    // paths inside this scratch directory.
    Scratch scratch;
    // The trailing slash lets later code append names directly, so dest + "Application/registry"
    // and the "%d" expansion both land inside dest.
    std::string dest = scratch / "my d'est;x/";
    std::string common = scratch / "com mon/";
    Product()
    {
        mkdir(dest.c_str(), 0755);
        // The fixture path goes in single quotes, but dest goes in double quotes because it holds
        // a single quote; the double quotes still keep its blank and semicolon literal.
        std::string cmd = std::string("cp -R '") + TRINST_FIXTURE_SOURCE_DIR +
                          "/tools/Application' \"" + dest + "\"";
        // EXPECT rather than ASSERT: a failed copy does not stop the test, which then fails at its
        // own checks on the tools' files.
        EXPECT_EQ(0, system(cmd.c_str()));
        setenv("DISPLAY", ":nowhere", 1);  // the tools run only with a display
        // AFailingToolGivesTheErrorLine sets REGKEY_FAIL, so each Product clears it to stop a
        // leftover value from failing later tests.
        unsetenv("REGKEY_FAIL");
    }
    // regkey appends each call here: "-r", then one argument per line, then "--".
    std::string registry() { return readFile(dest + "Application/registry"); }
    // cmdreg writes a "TR_COMMONDIR=" line, then each file it registers on its own line, then
    // "--".
    std::string cmdregLog() { return readFile(dest + "Application/cmdreg.log"); }
};

}  // namespace

TEST(RegData, ExpandedValueReachesTheToolAsOneArgument)
{
    Product p;
    Updates up;
    EXPECT_EQ(0, TR_instRegData(p.dest.c_str(), "HKEY_LOCAL_MACHINE", "Software\\Prod",
                                "Install Dir", "%dbin", up.fp()));
    // Each field holds shell command syntax. If any field reached a shell unquoted, touch would
    // create a file named pwned, and the last check looks for that file in dest.
    EXPECT_EQ(0, TR_instRegData(p.dest.c_str(), "R", "$(touch pwned)", "`touch pwned`",
                                "'; touch pwned; '", up.fp()));
    // A successful call writes nothing to the update stream.
    EXPECT_EQ("", up.text());
    // "%dbin" arrives as dest + "bin", and the second call's fields arrive byte for byte, $( ) and
    // backticks included, so no shell expanded them.
    EXPECT_EQ("-r\nHKEY_LOCAL_MACHINE\nSoftware\\Prod\nInstall Dir\n" + p.dest + "bin\n--\n"
              "-r\nR\n$(touch pwned)\n`touch pwned`\n'; touch pwned; '\n--\n",
              p.registry());
    EXPECT_FALSE(exists(p.dest + "pwned"));
}

TEST(RegData, AFailingToolGivesTheErrorLine)
{
    Product p;
    // The tool exits with failure while this variable is set, so TR_instRegData must return
    // TR_INST_ERROR.
    setenv("REGKEY_FAIL", "1", 1);
    Updates up;
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(p.dest.c_str(), "R", "N", "V", "%d/x", up.fp()));
    unsetenv("REGKEY_FAIL");
    // The error line shows the expanded value: "%d/x" becomes dest + "/x", and because dest
    // already ends in a slash, the path holds a double slash.
    EXPECT_EQ(std::vector<std::string>{"-1 Error: adding rootkey=R keyname=N, keyvalue=V, value=" +
                                       p.dest + "/x"},
              up.lines());
    // Without the tools at all the shell fails too.
    Updates up2;
    // A directory without the Application tools, so the command cannot run at all.
    std::string bare = p.scratch / "bare/";
    mkdir(bare.c_str(), 0755);
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(bare.c_str(), "R", "N", "V", "v", up2.fp()));
    EXPECT_EQ(std::vector<std::string>{"-1 Error: adding rootkey=R keyname=N, keyvalue=V, value=v"},
              up2.lines());
}

TEST(RegData, MissingFieldsAndNoDisplay)
{
    Product p;
    const char *d = p.dest.c_str();
    Updates up;
    // A null in any one of the four fields gives TR_INST_ERROR and one internal error line with
    // code 0. The four calls give the four identical lines checked below.
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(d, nullptr, "N", "V", "v", up.fp()));
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(d, "R", nullptr, "V", "v", up.fp()));
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(d, "R", "N", nullptr, "v", up.fp()));
    EXPECT_EQ(TR_INST_ERROR, TR_instRegData(d, "R", "N", "V", nullptr, up.fp()));
    // With no display the call still returns 0, but it only writes a warning and never runs
    // regkey, so no registry file is ever made.
    unsetenv("DISPLAY");
    EXPECT_EQ(0, TR_instRegData(d, "R", "N", "V", "v", up.fp()));
    std::string internal = "-1 Error: internal error in TR_instAddRegData (0)";
    EXPECT_EQ((std::vector<std::string>{internal, internal, internal, internal,
                                        "Warning: (no display) can't add data to registry"}),
              up.lines());
    EXPECT_FALSE(exists(p.dest + "Application/registry"));
}

TEST(RegData, EmptyRedirectLeavesTheOutputOnStandardOutput)
{
    Product p;
    // TR_instRedirect is a global, so it is saved and restored before the second call, which must
    // run with the usual redirect.
    const char *saved = TR_instRedirect;
    TR_instRedirect = "";
    // Captures file descriptor 1 for as long as out lives. The null update stream is accepted by
    // the call.
    Capture out(1);
    EXPECT_EQ(0, TR_instRegData(p.dest.c_str(), "R", "N", "V", "v", nullptr));
    std::string text = out.text();
    TR_instRedirect = saved;
    EXPECT_EQ("regkey: added\n", text);
    // With the saved redirect back, the same call sends nothing to standard output.
    Capture quiet(1);
    EXPECT_EQ(0, TR_instRegData(p.dest.c_str(), "R", "N", "V", "v", nullptr));
    EXPECT_EQ("", quiet.text());
}

TEST(SelfReg, ThreeFilesInTwoPackagesMakeOneCommand)
{
    Product p;
    for (const char *f : {"lib/a.so", "lib/b.so", "c d.so"}) {
        mkdir((p.dest + "lib").c_str(), 0755);
        writeFile(p.dest + f, "");
    }
    Updates up;
    // Package one, then package two, in the install TR_CUSTOM_INIT pass.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "lib/a.so", up.fp(), TR_CUSTOM_INIT));
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "lib/b.so", up.fp(), TR_CUSTOM_INIT));
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "c d.so", up.fp(), TR_CUSTOM_INIT));
    // The TR_CUSTOM_INIT passes only collect files: nothing has run yet.
    EXPECT_FALSE(exists(p.dest + "Application/cmdreg.log"));
    // A TR_CUSTOM_PRE pass returns 0 and adds nothing, so b.so still appears only once in the log.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "lib/b.so", up.fp(), TR_CUSTOM_PRE));
    // The first registry pass runs cmdreg once with every collected file, in the order they were
    // collected.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "c d.so", up.fp(),
                                TR_CUSTOM_REGISTRY));
    // The log shows a single command, so these later passes for a file already registered start no
    // second one.
    for (TR_CustomPass pass : {TR_CUSTOM_REGISTRY, TR_CUSTOM_INIT, TR_CUSTOM_REGISTRY})
        EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "lib/a.so", up.fp(), pass));
    EXPECT_EQ("", up.text());
    // Each file is given as dest + its relative path, so "c d.so" reaches the tool whole, despite
    // its blank.
    EXPECT_EQ("TR_COMMONDIR=" + p.common + "\n" + p.dest + "lib/a.so\n" + p.dest + "lib/b.so\n" +
                  p.dest + "c d.so\n--\n",
              p.cmdregLog());
}

TEST(SelfReg, NoDisplayWarnsAndReleasesTheCollection)
{
    Product p;
    unsetenv("DISPLAY");
    Updates up;
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "a.so", up.fp(), TR_CUSTOM_INIT));
    // With no display, the first registry pass warns and names the module of that pass, b.so, not
    // a.so.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "b.so", up.fp(), TR_CUSTOM_REGISTRY));
    // After the release, a second registry pass returns 0 without a message. An empty collection
    // in InternalErrors gives an error instead.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "b.so", up.fp(), TR_CUSTOM_REGISTRY));
    EXPECT_EQ(std::vector<std::string>{"Warning: (no display) can't register module b.so"}, up.lines());
    EXPECT_FALSE(exists(p.dest + "Application/cmdreg.log"));
}

TEST(SelfReg, InternalErrors)
{
    Product p;
    Updates up;
    // A null file or a null destination gives internal error code 0, whatever the pass.
    EXPECT_EQ(TR_INST_ERROR, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), nullptr, up.fp(),
                                            TR_CUSTOM_INIT));
    EXPECT_EQ(TR_INST_ERROR, TR_instSelfReg(p.common.c_str(), nullptr, "a.so", up.fp(),
                                            TR_CUSTOM_REGISTRY));
    // A registry pass with nothing collected reports once and is done.
    EXPECT_EQ(TR_INST_ERROR, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "a.so", up.fp(),
                                            TR_CUSTOM_REGISTRY));
    // Once that error has been reported, the next registry pass returns 0 and writes nothing.
    EXPECT_EQ(0, TR_instSelfReg(p.common.c_str(), p.dest.c_str(), "a.so", up.fp(), TR_CUSTOM_REGISTRY));
    std::string zero = "-1 Error: internal error in TR_instRegisterModule (0)";
    EXPECT_EQ((std::vector<std::string>{zero, zero,
                                        "-1 Error: internal error in TR_instRegisterModule (4)"}),
              up.lines());
}
