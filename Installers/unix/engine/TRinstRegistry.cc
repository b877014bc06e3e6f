// Registry values and self-registration, carried out by the installed
// product's own tools through its MainWin wrapper. The installer only
// composes the shell commands: every value pasted into one is quoted for the
// shell, so that a destination or a registry value can't change what runs.
#include "TRinstRegistry.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "TRinstExpand.h"
#include "TRinstFileUtils.h"
#include "TRinstGlobals.h"
#include "TRinstText.h"
#include "strprint.h"
#include "uiut.h"

namespace {

// The wrapper's variable stays expandable; the double quotes keep a
// destination with blanks in one word.
const char *kMainWin = "\"${MWHOME}\"/bin-i86_linux/mwperl \"${MWHOME}\"/scripts/mwgeneric.pl";
const char *kRegistryTool = "Application/mainwin/mw/bin-linux_optimized/regkey";
const char *kSelfRegTool = "Application/bin/cmdreg";

// Self-registration: empty until the install TR_CUSTOM_INIT pass collects,
// done from the first SelfReg of the TR_CUSTOM_REGISTRY pass on.
char *regsvr32 = nullptr;
int done = 0;

// Every value pasted into a command line is one word for the shell.
std::string quote(const char *text)
{
    return trinst::ShellQuote(text);
}

bool haveDisplay()
{
    return TR_instGetMainTopLevelShell() != nullptr || getenv("DISPLAY") != nullptr;
}

// Every path made of the destination goes into the commands absolute, so
// that none reads as an option, and each names the same folder after the
// command has changed into the destination.
using trinst::CommandPath;

// The steps every command runs inside its group, each whatever the outcome
// of the one before.
std::string environmentSteps(const std::string &dest)
{
    return "cd " + quote(dest.c_str()) + "; TR_HOME=" + quote(dest.c_str()) +
           "; export TR_HOME; MWHOME=" + quote((dest + "Application/mainwin/mw").c_str()) +
           "; export MWHOME; MWREGISTRY=" + quote((dest + "Application/registry").c_str()) +
           "; export MWREGISTRY; ";
}

}  // namespace

extern "C" {

int TR_instRegData(const char *destination, const char *rootKey, const char *keyName,
                   const char *keyValue, const char *value, FILE *update)
{
    std::string dest = destination != nullptr ? CommandPath(destination) : "";
    TR_InstExpansion rules[] = {{'d', dest.c_str()}, {'\0', nullptr}};
    char *expanded = nullptr;
    if (rootKey == nullptr || keyName == nullptr || keyValue == nullptr || value == nullptr ||
        destination == nullptr || (expanded = TR_instExpandString(value, rules)) == nullptr) {
        TR_instSendUpdate(update, "-1 Error: internal error in TR_instAddRegData (0)\n");
        return TR_INST_ERROR;
    }
    if (!haveDisplay()) {
        TR_instSendUpdate(update, "Warning: (no display) can't add data to registry\n");
        free(expanded);
        return 0;
    }
    std::string steps = environmentSteps(dest);
    char *command = TR_instStrPrint("( %s%s %s -r %s %s %s %s ) %s", steps.c_str(), kMainWin,
                                    kRegistryTool, quote(rootKey).c_str(),
                                    quote(keyName).c_str(), quote(keyValue).c_str(),
                                    quote(expanded).c_str(), TR_instRedirect ? TR_instRedirect : "");
    if (command == nullptr) {
        TR_instSendUpdate(update, "-1 Error: internal error in TR_instAddRegData (2)\n");
        free(expanded);
        return TR_INST_ERROR;
    }
    fflush(nullptr);  // the tools may write on the same descriptors
    int status = system(command);
    int result = 0;
    if (status != 0) {
        TR_instSendUpdate(update, "-1 Error: adding rootkey=%s keyname=%s, keyvalue=%s, value=%s\n",
                          rootKey, keyName, keyValue, expanded);
        result = TR_INST_ERROR;
    }
    free(command);
    free(expanded);
    return result;
}

int TR_instSelfReg(const char *commonDestination, const char *destination, const char *file,
                   FILE *update, TR_CustomPass pass)
{
    if (done || (pass != TR_CUSTOM_INIT && pass != TR_CUSTOM_REGISTRY)) return 0;
    if (file == nullptr || destination == nullptr) {
        TR_instSendUpdate(update, "-1 Error: internal error in TR_instRegisterModule (0)\n");
        return TR_INST_ERROR;
    }

    if (pass == TR_CUSTOM_INIT) {
        std::string path = quote((CommandPath(destination) + file).c_str());
        char *grown;
        if (regsvr32 == nullptr) {
            grown = TR_instStrPrint("%s %s", kSelfRegTool, path.c_str());
            if (grown == nullptr) {
                TR_instSendUpdate(update,
                                  "-1 Error: internal error in TR_instRegisterModule (1)\n");
                return TR_INST_ERROR;
            }
        } else {
            grown = TR_instStrConcat(regsvr32, " ", path.c_str(), (char *)nullptr);
            if (grown == nullptr) {
                TR_instSendUpdate(update,
                                  "-1 Error: internal error in TR_instRegisterModule (2)\n");
                return TR_INST_ERROR;
            }
        }
        regsvr32 = grown;
        return 0;
    }

    // TR_CUSTOM_REGISTRY: the first call runs the whole collection once.
    if (regsvr32 == nullptr) {
        TR_instSendUpdate(update, "-1 Error: internal error in TR_instRegisterModule (4)\n");
        done = 1;
        return TR_INST_ERROR;
    }
    if (!haveDisplay()) {
        TR_instSendUpdate(update, "Warning: (no display) can't register module %s\n", file);
        free(regsvr32);
        regsvr32 = nullptr;
        done = 1;
        return 0;
    }
    std::string steps = environmentSteps(CommandPath(destination));
    std::string common = commonDestination != nullptr ? CommandPath(commonDestination) : "";
    char *command = TR_instStrPrint("( %sTR_COMMONDIR=%s; export TR_COMMONDIR; %s %s ) %s",
                                    steps.c_str(), quote(common.c_str()).c_str(), kMainWin,
                                    regsvr32, TR_instRedirect ? TR_instRedirect : "");
    if (command == nullptr) {
        TR_instSendUpdate(update, "-1 Error: internal error in TR_instRegisterModule (5)\n");
        return TR_INST_ERROR;
    }
    free(regsvr32);
    regsvr32 = nullptr;
    done = 1;
    fflush(nullptr);
    (void)system(command);
    free(command);
    return 0;
}

}  // extern "C"
