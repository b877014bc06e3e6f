// Loading and calling custom-action modules built from the C fixtures, the
// failures of each step, the log stream around the call, the module list.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "TRinstLogfile.h"
#include "TRinstModule.h"
#include "TRinstTestSupport.h"

using namespace trtest;

namespace {

// The update stream as a string.
class Update {
public:
    // Fields are initialized in declaration order, so buffer_ and size_ already hold their
    // defaults when open_memstream takes their addresses; declaring fp_ first would let those
    // defaults wipe out what the stream set.
    Update() : fp_(open_memstream(&buffer_, &size_)) {}
    ~Update()
    {
        // The stream is closed before the buffer is freed, because closing flushes and can still
        // reallocate and rewrite buffer_.
        std::fclose(fp_);
        std::free(buffer_);
    }
    FILE *stream() { return fp_; }
    std::string text()
    {
        // open_memstream updates buffer_ and size_ only on a flush or close, so without this flush
        // text written since the last flush would be missing from the result.
        std::fflush(fp_);
        return std::string(buffer_, size_);
    }

private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *fp_;
};

// Each test gets a scratch directory with the fixture modules linked in, and the later tests find
// them under SetupFiles of that directory.
struct Modules : ::testing::Test {
    ScratchDir dir;
    std::string from = dir.path() + "/";
    TR_InstFunctionOper fn = {};
    TR_CustomData data = {};
    Update update;

    void SetUp() override
    {
        linkModules(dir.path(), {"valid_actions", "bad_noinit"});
        // pFrom points into the member string, which is never changed afterwards, so the pointer
        // stays valid for the whole test.
        data.pFrom = &from[0];
    }
    void TearDown() override
    {
        // Closes the module the test left loaded in fn. Any other operation a test fills in must
        // be released by that test.
        release(fn);
    }
    static void release(TR_InstFunctionOper &f)
    {
        // Closes only a loaded module and then clears the handle, so calling release twice does no
        // harm.
        if (f.pHandle)
            dlclose(f.pHandle);
        f.pHandle = nullptr;
    }
    void use(const char *function, const char *module, const char *argument)
    {
        fn.pFunction = const_cast<char *>(function);
        fn.pModule = const_cast<char *>(module);
        fn.pArgument = const_cast<char *>(argument);
        // The fixture functions read their argument from pData: for example customSize with
        // "10000" sets iSize to 10000.
        data.pData = fn.pArgument;
    }
    int call()
    {
        return TR_instCustomFunction(&fn, &data, update.stream());
    }
    template <typename T> T &moduleGlobal(const char *name)
    {
        // Reads a variable of the loaded module. This is valid only while fn.pHandle is open and
        // the symbol exists, since the dlsym result is dereferenced unchecked.
        return *static_cast<T *>(dlsym(fn.pHandle, name));
    }
};

TEST_F(Modules, InvalidParametersAreRefusedBeforeLoading)
{
    struct Case {
        const char *function;
        const char *module;
        bool withData;
    } cases[] = {
        {"customSize", nullptr, true}, {"customSize", "", true}, {"", "valid_actions.so", true},
        {nullptr, "valid_actions.so", true}, {"customSize", "valid_actions.so", false},
    };
    for (const Case &c : cases) {
        use(c.function, c.module, "1");
        EXPECT_EQ(100, TR_instCustomFunction(&fn, c.withData ? &data : nullptr, update.stream()));
        EXPECT_EQ(nullptr, fn.pHandle);
    }
    // A null operation is refused too, so the five cases plus this call write six identical lines.
    EXPECT_EQ(100, TR_instCustomFunction(nullptr, &data, update.stream()));
    std::string line = "-1 Custom Function invalid parameters\n";
    std::string expected;
    for (int i = 0; i < 6; ++i)
        expected += line;
    EXPECT_EQ(expected, update.text());
    // Without an update stream nothing is written and nothing fails.
    EXPECT_EQ(100, TR_instCustomFunction(nullptr, &data, nullptr));
}

TEST_F(Modules, CallsInitModuleThenTheFunctionAndReturnsItsResult)
{
    use("customSize", "valid_actions.so", "10000");
    data.iSize = 4096;
    data.trPass = TR_CUSTOM_SIZE;
    EXPECT_EQ(0, call());
    EXPECT_EQ(10000, data.iSize);
    EXPECT_EQ(TR_CUSTOM_SIZE, moduleGlobal<TR_CustomPass>("valid_last_pass"));
    EXPECT_EQ(1, moduleGlobal<int>("valid_init_calls"));

    use("customFail", "valid_actions.so", "7");
    // The handle stays open, so only the lookup by name is repeated. The init count below shows
    // that initModule runs on every call, not only when the module is loaded.
    fn.pfnFunction = nullptr;  // another operation of the same, loaded module
    EXPECT_EQ(7, call());
    EXPECT_EQ(2, moduleGlobal<int>("valid_init_calls"));
    EXPECT_EQ("", update.text());
}

TEST_F(Modules, TheFunctionIsResolvedOncePerOperation)
{
    use("customSize", "valid_actions.so", "5");
    ASSERT_EQ(0, call());
    void *handle = fn.pHandle;
    TR_CustomFunctionPtr resolved = fn.pfnFunction;
    ASSERT_NE(nullptr, resolved);
    // The name is not looked at again: the resolved function still runs.
    use("customFail", "valid_actions.so", "9");
    // The call returns 0 and sets iSize to 9: the stored pointer still names customSize, which
    // runs with the new argument, and the name customFail is never looked up.
    EXPECT_EQ(0, call());
    EXPECT_EQ(handle, fn.pHandle);
    EXPECT_EQ(resolved, fn.pfnFunction);
    EXPECT_EQ(9, data.iSize);
}

TEST_F(Modules, UnloadableModule)
{
    writeFile(dir / "SetupFiles/broken.so", "this is not a shared object\n");
    use("customSize", "broken.so", "1");
    EXPECT_EQ(100, call());
    EXPECT_EQ("-1 Error: loading module broken.so\n", update.text());
    EXPECT_EQ(nullptr, fn.pHandle);
    // A module that fails to load is not recorded in the module list.
    EXPECT_EQ(0, InModuleList((dir.path() + "/SetupFiles/broken.so").c_str()));

    use("customSize", "missing.so", "1");
    EXPECT_EQ(100, call());
    // The update stream accumulates across calls, so the earlier error line stays in front of the
    // new one.
    EXPECT_EQ("-1 Error: loading module broken.so\n-1 Error: loading module missing.so\n",
              update.text());
    EXPECT_EQ(nullptr, fn.pHandle);
}

// Only a regular file is loaded: a FIFO, a device or a directory named as
// the module gives the load error at once, where a FIFO would hold the load
// until some writer came.
TEST_F(Modules, ASpecialFileIsNoModule)
{
    ASSERT_EQ(0, mkfifo((dir / "SetupFiles/fifo.so").c_str(), 0644));
    ASSERT_EQ(0, symlink("/dev/zero", (dir / "SetupFiles/device.so").c_str()));
    ASSERT_EQ(0, mkdir((dir / "SetupFiles/folder.so").c_str(), 0755));
    std::string expected;
    for (const char *module : {"fifo.so", "device.so", "folder.so"}) {
        use("customSize", module, "1");
        // If the load blocked, SIGALRM would end the process after 60 seconds instead of letting
        // the test run hang.
        alarm(60);  // a load that waits ends the test
        EXPECT_EQ(100, call()) << module;
        alarm(0);
        expected += std::string("-1 Error: loading module ") + module + "\n";
        EXPECT_EQ(nullptr, fn.pHandle) << module;
    }
    EXPECT_EQ(expected, update.text());
    // A null path loads nothing.
    EXPECT_EQ(nullptr, TR_instLoadModule(nullptr));
}

TEST_F(Modules, MissingInitModuleClosesTheModuleEveryTime)
{
    use("customAction", "bad_noinit.so", "");
    std::string line = "-1 Error: function initModule not found in Module bad_noinit.so\n";
    EXPECT_EQ(100, call());
    EXPECT_EQ(nullptr, fn.pHandle);
    EXPECT_EQ(nullptr, fn.pfnFunction);
    // Since the failed call cleared pHandle, this call loads the module again, finds no initModule
    // again and writes the same line again.
    EXPECT_EQ(100, call());  // loaded again, refused again
    EXPECT_EQ(line + line, update.text());
}

TEST_F(Modules, MissingFunction)
{
    use("noSuchFunction", "valid_actions.so", "");
    EXPECT_EQ(100, call());
    EXPECT_EQ("-1 Error: function noSuchFunction not found in Module valid_actions.so\n",
              update.text());
    EXPECT_EQ(nullptr, fn.pHandle);
    EXPECT_EQ(nullptr, fn.pfnFunction);
}

TEST_F(Modules, PathThatCantBeComposed)
{
    use("customSize", "valid_actions.so", "1");
    // With no source directory the module path can't be composed; that error goes to stderr rather
    // than to the update stream.
    data.pFrom = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(100, call());
    EXPECT_EQ("-1 Can't allocate memory\n", testing::internal::GetCapturedStderr());
}

TEST_F(Modules, LogStreamIsOpenOnlyDuringTheFunction)
{
    std::string log = dir / "setup.log";
    ASSERT_EQ(0, TR_instInitLogfile(log.c_str()));
    use("customLog", "valid_actions.so", "hello");
    EXPECT_EQ(0, call());
    // The stream is closed after the call and the field reset to null, while the module's globals
    // show it was open inside the function but not during initModule.
    EXPECT_EQ(nullptr, data.fpLog);
    EXPECT_EQ(1, moduleGlobal<int>("valid_log_open_in_function"));
    EXPECT_EQ(0, moduleGlobal<int>("valid_log_open_at_init"));
    EXPECT_EQ("module: hello\n", readFile(log));

    // A stale stream left in the record never reaches initModule.
    data.fpLog = stderr;
    EXPECT_EQ(0, call());
    EXPECT_EQ(0, moduleGlobal<int>("valid_log_open_at_init"));
    EXPECT_EQ(nullptr, data.fpLog);
}

TEST_F(Modules, WithoutALogTheFunctionGetsNoStream)
{
    use("customLog", "valid_actions.so", "hello");
    // With no log path set, customLog receives no stream and answers with 3.
    EXPECT_EQ(3, call());
    EXPECT_EQ(nullptr, data.fpLog);
}

TEST_F(Modules, TwoOperationsOfOneModuleEnterTheListOnce)
{
    TR_InstFunctionOper other = {};
    use("customSize", "valid_actions.so", "1");
    // other is copied before any call, so it has no handle yet and its own call loads the module a
    // second time.
    other = fn;
    ASSERT_EQ(0, call());
    ASSERT_EQ(0, TR_instCustomFunction(&other, &data, update.stream()));
    EXPECT_NE(nullptr, other.pHandle);
    EXPECT_EQ(1, g_iNumModulesInList);
    std::string path = dir.path() + "/SetupFiles/valid_actions.so";
    EXPECT_EQ(1, InModuleList(path.c_str()));
    // The lookup compares whole paths, so a prefix of a recorded path is not found, and a null
    // path is not found either.
    EXPECT_EQ(0, InModuleList((dir.path() + "/SetupFiles/valid_actions.s").c_str()));
    EXPECT_EQ(0, InModuleList(nullptr));
    // TearDown releases only fn, so the second handle is closed here.
    release(other);
}

TEST_F(Modules, ListHoldsAtMostAHundredPaths)
{
    // UpdateModuleList returns the new count after adding a path, 0 for a path already present,
    // and 100 with the path left out once the list is full.
    EXPECT_EQ(1, UpdateModuleList("/m/0"));
    EXPECT_EQ(0, UpdateModuleList("/m/0"));
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(i + 1, UpdateModuleList(("/m/" + std::to_string(i)).c_str()));
    EXPECT_EQ(100, UpdateModuleList("/m/100"));
    EXPECT_EQ(0, InModuleList("/m/100"));
    EXPECT_EQ(1, InModuleList("/m/99"));

    // The 101st module is loaded and called normally, but not recorded.
    use("customSize", "valid_actions.so", "42");
    EXPECT_EQ(0, call());
    EXPECT_EQ(42, data.iSize);
    // The module is loaded and called, but the full list stays at 100 entries.
    EXPECT_EQ(100, g_iNumModulesInList);
    EXPECT_EQ(0, InModuleList((dir.path() + "/SetupFiles/valid_actions.so").c_str()));
}

}  // namespace
