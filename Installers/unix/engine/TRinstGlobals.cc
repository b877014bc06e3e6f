// Global data of the engine: the loaded setup description, the debug and
// parsing flags, the version stamp and the parser's keyword tables. Exported
// for custom-action modules.
#include "TRcfunc.h"
#include "TRinstGlobals.h"

extern "C" {

TR_instCDinst *CDInstPtr = nullptr;
int TR_instDebug = 0;
int TR_instParsingConfiguration = 0;
const char *TR_instVersionStamp = "Setup Version=1211-15:13";
const char *TR_instRedirect = "> /dev/null";

// The index of a keyword is the iType of the operation it creates.
const char *TRInstOperTkList[] = {
    "Suite",   "Package", "Copy",   "CopyZ",     "Untar",     "UntarZ",   "Untar2",
    "UntarZ2", "Mkdir",   "HardLink", "SoftLink", "Prefix",   "Env",      "Alias",
    "ConfigBegin", "ConfigEnd", "Function", "Shortcut", "RegData", "SelfReg", nullptr};

const char *TRInstConfigTkList[] = {"MainDlg", "CusDlg", "Suite", nullptr};

}  // extern "C"
