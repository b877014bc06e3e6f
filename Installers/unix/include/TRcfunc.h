/*
 * TRcfunc.h - the interface between the installer and its custom-action
 * modules.
 *
 * A module is a shared object, written in C, that a setup description names
 * in a `Function` line. It is handed the parsed setup description (the
 * records below, read field by field, so their order is the layout) and a
 * TR_CustomData record. The installer exports its global functions and data
 * so that a module can call back into it by name.
 *
 * This header must stay plain C: module authors compile against it with a C
 * compiler.
 */
#ifndef TRCFUNC_H
#define TRCFUNC_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The pass a module call belongs to. */
typedef enum {
    TR_CUSTOM_RESET = 0,    /* declared, never passed */
    TR_CUSTOM_SIZE = 1,     /* the size query */
    TR_CUSTOM_PRE = 2,
    TR_CUSTOM_INIT = 3,     /* files are copied, extracted, linked, removed */
    TR_CUSTOM_REGISTRY = 4, /* installation only */
    TR_CUSTOM_POST = 5,
    TR_CUSTOM_FINISH = 6    /* declared, never passed */
} TR_CustomPass;

typedef enum {
    TR_INST_INSTALL_MODE = 0,
    TR_INST_DELETE_MODE = 1,
    TR_INST_DELETE_ALL_MODE = 2 /* declared; no module call receives it */
} TR_InstMode;

typedef enum {
    TR_INST_NO_ERROR = 0,
    TR_INST_EXIT_SETUP = 100, /* the installer's own failures around a module */
    TR_INST_ERROR = 101       /* a registry command failed */
} TR_InstErrorCode;

/* The record handed to every module function. The texts belong to the
 * installer and are valid only during the call. */
typedef struct _TR_CustomData {
    void *pTls;          /* main top-level shell widget; NULL without a display */
    FILE *fpUpdate;      /* update stream (the pipe to the parent); NULL in the size query */
    FILE *fpLog;         /* installation log, open only during the module function */
    char *pRootDest;     /* root destination, trailing '/' */
    char *pCommonDest;   /* common destination ("Trevalis" below the root), trailing '/' */
    char *pDest;         /* destination directory (product below the root), trailing '/' */
    char *pFrom;         /* source directory */
    char *pData;         /* argument text of the Function line */
    char *pPackageName;
    char *pSuiteName;    /* NULL in the size query */
    TR_InstMode iDelete; /* 0 install, 1 removal */
    int iSize;           /* size query: block size in, byte count out; 0 in the passes */
    TR_CustomPass trPass;
} TR_CustomData;

/* ------------------------------------------------------------------------
 * Records of a parsed setup description. Texts are separately allocated and
 * owned by the record holding them; a text the parser did not fill is NULL.
 * Lists are singly linked in file order.
 * ---------------------------------------------------------------------- */

struct _TR_instCDinst;
typedef int (*TR_CustomFunctionPtr)(struct _TR_instCDinst *, TR_CustomData *);

/* 0 off, 1 on: the installed and selected states of a configuration. */
typedef int TR_instSuiteState;

/* Archive part of the Untar family. The arrays grow 100 entries at a time;
 * entries at and beyond iCount are unused. */
typedef struct _TR_InstTar {
    char *pTarFile; /* relative to the source directory */
    int iCount;
    int *piSizes;   /* entry sizes, 0 stored as 1 */
    char **ppFiles; /* entry names, relative to the extraction directory */
} TR_InstTar;

/* Copy, CopyZ */
typedef struct _TR_InstCopyOper {
    char *pSource;   /* relative to the source directory */
    char *pDestFile; /* relative to the destination; NULL: the source name */
    int iMode;
    int iExtra1;
    int iExtra2;
} TR_InstCopyOper;

/* Untar, UntarZ (pTargetDir NULL), Untar2, UntarZ2 */
typedef struct _TR_InstUntarOper {
    TR_InstTar trTar;
    char *pTargetDir; /* "<RootDest>", "<CommonDest>" or a directory */
} TR_InstUntarOper;

/* Mkdir */
typedef struct _TR_InstMkdirOper {
    char *pDir;
    int iMode;
    int iExtra1;
    int iExtra2;
} TR_InstMkdirOper;

/* HardLink, SoftLink */
typedef struct _TR_InstLinkOper {
    char *pDir; /* directory, relative to the destination, holding the link */
    char *pLinkTarget;
    char *pLinkName;
    int iHard;
} TR_InstLinkOper;

/* Function: the function part handed to TR_instCustomFunction. */
typedef struct _TR_InstFunctionOper {
    char *pFunction;
    char *pModule;   /* loaded from SetupFiles below the source directory */
    char *pArgument;
    void *pHandle;   /* NULL until the first call */
    TR_CustomFunctionPtr pfnFunction; /* NULL until the first call */
} TR_InstFunctionOper;

/* Shortcut: stored only. */
typedef struct _TR_InstShortcutOper {
    char *pArg1;
    char *pArg2;
    char *pArg3;
    char *pArg4; /* may be NULL */
} TR_InstShortcutOper;

/* RegData */
typedef struct _TR_InstRegDataOper {
    char *pRootKey;
    char *pKeyName;
    char *pKeyValue;
    char *pValue; /* "%d" becomes the destination */
} TR_InstRegDataOper;

/* SelfReg */
typedef struct _TR_InstSelfRegOper {
    char *pFile; /* relative to the destination */
} TR_InstSelfRegOper;

/* One operation line below a Package. iType is the keyword's index in
 * TRInstOperTkList and selects the member of the union. */
typedef struct _TR_InstOper {
    int iType;
    union {
        TR_InstCopyOper trCopy;
        TR_InstUntarOper trUntar;
        TR_InstMkdirOper trMkdir;
        TR_InstLinkOper trLink;
        TR_InstFunctionOper trFunction;
        TR_InstShortcutOper trShortcut;
        TR_InstRegDataOper trRegData;
        TR_InstSelfRegOper trSelfReg;
    } uOper;
    int iSize;
    struct _TR_InstOper *pNext;
} TR_InstOper;

/* Operation kinds: the indexes of TRInstOperTkList. */
enum {
    TR_OPER_SUITE = 0, TR_OPER_PACKAGE = 1, TR_OPER_COPY = 2, TR_OPER_COPYZ = 3,
    TR_OPER_UNTAR = 4, TR_OPER_UNTARZ = 5, TR_OPER_UNTAR2 = 6, TR_OPER_UNTARZ2 = 7,
    TR_OPER_MKDIR = 8, TR_OPER_HARDLINK = 9, TR_OPER_SOFTLINK = 10,
    TR_OPER_PREFIX = 11, TR_OPER_ENV = 12, TR_OPER_ALIAS = 13,
    TR_OPER_CONFIGBEGIN = 14, TR_OPER_CONFIGEND = 15, TR_OPER_FUNCTION = 16,
    TR_OPER_SHORTCUT = 17, TR_OPER_REGDATA = 18, TR_OPER_SELFREG = 19
};

typedef struct _TR_InstPackage {
    char *pName;
    char *pDescription;
    int iReadSize;   /* exact bytes; -1 when computing failed */
    int iWriteSize;  /* rounded up to the destination's blocks; -1 on failure */
    int iLastPass;   /* a TR_CustomPass: last pass that took the package up */
    int iCounted;    /* size-sum mark */
    int iInstalled;  /* listed by the history file */
    int iInUse;      /* selected suite configurations listing the package */
    TR_InstOper *pOperList;
    TR_InstOper *pOperTail;
} TR_InstPackage;

typedef struct _TR_InstPackageNode {
    TR_InstPackage *pPackage;
    struct _TR_InstPackageNode *pNext;
} TR_InstPackageNode;

typedef struct _TR_InstSuiteList {
    char *pName;
    int iInstalled;
    TR_InstPackageNode *pPackageList;
    TR_InstPackageNode *pPackageTail;
    int iReadSize;
    int iWriteSize;
    struct _TR_InstSuiteList *pNext;
    int iHidden;
    int iVital;
} TR_InstSuiteList;

typedef struct _TR_InstIcon {
    char *pLibrary; /* below SetupFiles beside the setup description */
    char *pSymbol;  /* the symbol holding the XPM data */
} TR_InstIcon;

/* Kind data of MainDlg and CusDlg. iChildIds has 4 slots (MainDlg) or 256
 * (CusDlg); the list ends at the first id of 0 or less or at the last slot. */
typedef struct _TR_InstDlgData {
    char *pTitle;
    char *pDescription;
    int *iChildIds;
} TR_InstDlgData;

/* Kind data of Suite. */
typedef struct _TR_InstSuiteData {
    char *pDescription;
    TR_InstSuiteList *pSuite;
} TR_InstSuiteData;

/* Configuration kinds: the indexes of TRInstConfigTkList. */
enum { TR_CONFIG_MAINDLG = 0, TR_CONFIG_CUSDLG = 1, TR_CONFIG_SUITE = 2 };

#define TR_MAINDLG_MAX_CHILDREN 4
#define TR_CUSDLG_MAX_CHILDREN 256

typedef struct _TR_InstConfigList {
    int iId;
    int iType; /* TR_CONFIG_MAINDLG, TR_CONFIG_CUSDLG or TR_CONFIG_SUITE */
    TR_instSuiteState trInstalled;
    TR_instSuiteState trSelected;
    TR_InstIcon *pIcon;
    union {
        TR_InstDlgData *pDlgData;     /* MainDlg, CusDlg */
        TR_InstSuiteData *pSuiteData; /* Suite */
    } pKindData;
    struct _TR_InstConfigList *pNext;
    struct _TR_InstConfigList *pPrevious;
} TR_InstConfigList;

/* The root record: one per setup description. */
typedef struct _TR_instCDinst {
    char bChestRC;
    char bUserOrgRes;
    char bDisplayLog;
    char *pSourceDirectory;
    char *pInstallDirectory;
    char *pProductName;
    char *pProductVersion;
    char *pProductDirectory;
    char *pCdinstFile;
    char *pLogFile;
    char *pHistoryFile;
    TR_InstSuiteList *pSuiteList;
    TR_InstSuiteList *pSuiteTail;
    TR_InstPackageNode *pPackageList;
    TR_InstPackageNode *pPackageTail;
    TR_InstConfigList *pConfigList;
} TR_instCDinst;

/* ------------------------------------------------------------------------
 * Exported data of the installer.
 * ---------------------------------------------------------------------- */
extern TR_instCDinst *CDInstPtr;          /* the loaded setup description; whole
                                             (or NULL) while a module unloads */
extern int TR_instDebug;                  /* debug output level */
extern int TR_instParsingConfiguration;   /* inside ConfigBegin ... ConfigEnd */
extern const char *TR_instVersionStamp;   /* "Setup Version=..." */
extern const char *TRInstOperTkList[];    /* 20 operation keywords, NULL-ended */
extern const char *TRInstConfigTkList[];  /* MainDlg, CusDlg, Suite, NULL */

/* ------------------------------------------------------------------------
 * Record functions, exported for modules.
 * ---------------------------------------------------------------------- */
/* The first configuration of that id, in constant time: the installer keeps
 * an index beside the records that follows configurations appended at the
 * end of the list; ids are read when a configuration joins the list. */
TR_InstConfigList *TR_instGetConfigFromId(TR_instCDinst *setup, int id);
TR_InstSuiteList *TR_instGetSuiteFromName(TR_instCDinst *setup, const char *name);
TR_InstPackage *TR_instGetPackageFromName(TR_instCDinst *setup, const char *name);
void TR_instAddPackage2Suite(TR_InstSuiteList *suite, TR_InstPackage *package);
TR_InstOper *newOper(TR_instCDinst *setup);
int TR_instIsAllConfigSelected(TR_InstConfigList *config, int checkSelf);
/* Closes the handles of the record's modules, whose code stays mapped to the
 * end of the process (their unload code runs there), then frees it all. */
void TR_instFreeCDinst(TR_instCDinst *setup);
void TR_instFreeConfig(TR_InstConfigList *config);
void TR_instFreeSuite(TR_InstSuiteList *suite);
void TR_instFreePackage(TR_InstPackage *package);
void TR_instFreeOper(TR_InstOper *oper);

/* Product name and version of a record; "" for NULL or unset. */
const char *GetProductName(TR_instCDinst *setup);
const char *GetProductVersion(TR_instCDinst *setup);

#ifdef __cplusplus
}
#endif

#endif /* TRCFUNC_H */
