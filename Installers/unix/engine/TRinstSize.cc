// Package sizes, configuration-tree sizes and free space.
//
// Every package holds a read size (exact bytes) and a write size (each file,
// archive entry and operation rounded up to whole blocks of the
// destination's file system). A tree sum adds what newly selected suites
// need and subtracts what deselected installed ones free, each package once.
#include "TRinstSize.h"

#include <sys/statvfs.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TRinst.h"
#include "TRinstFileUtils.h"
#include "TRinstModule.h"
#include "uiut.h"

namespace {

const unsigned long long kAllOnes = ~0ULL;

long long roundToBlocks(long long size, unsigned int block)
{
    long long rest = size % block;
    return rest ? size + (block - rest) : size;
}

long long atLeastOne(int size)
{
    return size ? size : 1;
}

// f_bsize of the nearest existing directory at or above the path; -1.
long long partitionBlockSize(const char *path)
{
    char *dir = TR_instGetPartitionDirectory(path);
    if (!dir)
        return -1;
    struct statvfs fs;
    long long block = *dir && statvfs(dir, &fs) == 0 ? static_cast<long long>(fs.f_bsize) : -1;
    std::free(dir);
    return block;
}

// The module's answer to the size query; exits when it fails.
long long functionSize(TR_InstPackage *package, TR_InstOper *oper, unsigned int blockSize,
                       const char *sourceDirectory, const char *destination)
{
    TR_InstFunctionOper &fn = oper->uOper.trFunction;
    TR_CustomData data = {};
    data.pTls = TR_instGetMainTopLevelShell();
    // Copies: a module may call the accessors, which overwrite their texts.
    char *root = TR_instGetRootDestinationDirectory();
    std::string rootCopy = root ? root : "";
    char *common = TR_instGetCommonDestinationDirectory();
    std::string commonCopy = common ? common : "";
    data.pRootDest = root ? &rootCopy[0] : nullptr;
    data.pCommonDest = common ? &commonCopy[0] : nullptr;
    data.pDest = const_cast<char *>(destination);
    data.pFrom = const_cast<char *>(sourceDirectory);
    data.pData = fn.pArgument;
    data.pPackageName = package->pName;
    data.iDelete = TR_INST_INSTALL_MODE;
    data.iSize = static_cast<int>(blockSize);
    data.trPass = TR_CUSTOM_SIZE;
    if (TR_instCustomFunction(&fn, &data, nullptr) != 0) {
        TR_instDisplayMessage(TR_instGetMainTopLevelShell(), "Exit", nullptr, nullptr,
                              "Error: Internal error getting size of package '%s' (%s)\n",
                              package->pName ? package->pName : "",
                              fn.pFunction ? fn.pFunction : "");
        std::exit(1);
    }
    return data.iSize;
}

// The combination of a custom dialog's child sum e into the dialog's sum,
// by the selected and installed states of the dialog x and the child y.
long long combine(const TR_InstConfigList *x, const TR_InstConfigList *y, long long e, int flag)
{
    const long long subtract = flag ? e : -e;
    if (x->trSelected == x->trInstalled) {
        if (y->iType == TR_CONFIG_CUSDLG && y->trSelected == 1)
            return e;
        if (y->trSelected == y->trInstalled)
            return 0;
        return y->trSelected != 0 ? e : subtract;
    }
    if (x->trSelected != 0)
        return y->trSelected != 0 ? e : subtract;
    if (y->trSelected != y->trInstalled && y->trSelected != 0)
        return 0;
    return subtract;
}

long long suiteSum(TR_InstConfigList *config, int sizeKind, TR_PassType sweep)
{
    if (sweep == 0 && !(config->trInstalled && config->trSelected))
        return 0;
    TR_InstSuiteList *suite = config->pKindData.pSuiteData ? config->pKindData.pSuiteData->pSuite
                                                           : nullptr;
    long long sum = 0;
    for (TR_InstPackageNode *n = suite ? suite->pPackageList : nullptr; n; n = n->pNext) {
        TR_InstPackage *package = n->pPackage;
        if (!package || package->iCounted)
            continue;
        sum += sizeKind == 1 ? package->iReadSize : package->iWriteSize;
        // A package counts once in the selected suites, but again in every
        // deselected suite that lists it.
        if (config->trSelected == 1)
            package->iCounted = 1;
    }
    return sum;
}

unsigned long long treeSum(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind, int flag)
{
    long long sum = GetSizePass(setup, config, sizeKind, flag, 0);
    sum += GetSizePass(setup, config, sizeKind, flag, 1);
    return static_cast<unsigned long long>(sum);
}

}  // namespace

extern "C" {

int TR_instGetPackageSize(TR_InstPackage *package, unsigned int blockSize,
                          const char *sourceDirectory, const char *destination)
{
    if (!package || blockSize == 0)
        return -1;
    long long sum = 0;
    for (TR_InstOper *oper = package->pOperList; oper; oper = oper->pNext) {
        switch (oper->iType) {
        case TR_OPER_UNTAR:
        case TR_OPER_UNTARZ:
        case TR_OPER_UNTAR2:
        case TR_OPER_UNTARZ2: {
            // The entries count, not the archive.
            const TR_InstTar &tar = oper->uOper.trUntar.trTar;
            for (int i = 0; tar.piSizes && i < tar.iCount; ++i)
                sum += roundToBlocks(atLeastOne(tar.piSizes[i]), blockSize);
            break;
        }
        case TR_OPER_FUNCTION:
            sum += functionSize(package, oper, blockSize, sourceDirectory, destination);
            break;
        default:
            sum += roundToBlocks(atLeastOne(oper->iSize), blockSize);
            break;
        }
    }
    // The record holds 32 bits and -1 marks a failure: a package of 2 GiB or
    // more is held as the largest size; a negative total (only a module can
    // give one) is kept as it is, down to the smallest size, except exactly
    // -1, which is held as 0.
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return sum == -1 ? 0 : static_cast<int>(sum);
}

int TR_instSetSizes(TR_instCDinst *setup)
{
    if (!setup || !setup->pPackageList)
        return -1;
    const char *dest = TR_instGetDestinationDirectory();
    if (!dest || !*dest)
        return -1;
    // A module asked for its size may call the accessors: keep a copy.
    std::string destination = dest;
    long long block = partitionBlockSize(destination.c_str());
    if (block <= 0 || block > UINT_MAX)
        return -1;
    for (TR_InstPackageNode *n = setup->pPackageList; n; n = n->pNext) {
        TR_InstPackage *package = n->pPackage;
        if (!package)
            continue;
        package->iReadSize =
            TR_instGetPackageSize(package, 1, setup->pSourceDirectory, destination.c_str());
        package->iWriteSize = TR_instGetPackageSize(package, static_cast<unsigned int>(block),
                                                    setup->pSourceDirectory, destination.c_str());
        if (package->iReadSize == -1 || package->iWriteSize == -1)
            return -1;
    }
    return 0;
}

long long GetSizePass(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind, int flag,
                      TR_PassType sweep)
{
    if (!config)
        return 0;
    switch (config->iType) {
    case TR_CONFIG_MAINDLG:
        std::fputs("Error: TR_instGetSize called on a MainDialog\n", stderr);
        std::exit(1);
    case TR_CONFIG_SUITE:
        return suiteSum(config, sizeKind, sweep);
    case TR_CONFIG_CUSDLG:
        break;
    default:
        return 0;
    }
    const int *ids = config->pKindData.pDlgData ? config->pKindData.pDlgData->iChildIds : nullptr;
    long long sum = 0;
    for (int i = 0; ids && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; ++i) {
        TR_InstConfigList *child = TR_instGetConfigFromId(setup, ids[i]);
        if (!child)
            continue;
        // Always computed, so the child's marks are set even when skipped.
        long long e = GetSizePass(setup, child, sizeKind, flag, sweep);
        sum += combine(config, child, e, flag);
    }
    return sum;
}

unsigned long long TR_instGetWriteSize(TR_instCDinst *setup, TR_InstConfigList *config, int flag)
{
    if (!setup || !setup->pPackageList || !config)
        return kAllOnes;
    const char *dest = TR_instGetDestinationDirectory();
    if (!dest)
        return kAllOnes;
    std::string destination = dest;
    TR_instResetPackagePasses(setup->pPackageList);
    long long block = partitionBlockSize(destination.c_str());
    if (block < 0)
        return kAllOnes;
    return treeSum(setup, config, static_cast<int>(block), flag);
}

unsigned long long TR_instGetReadSize(TR_instCDinst *setup, TR_InstConfigList *config, int flag)
{
    if (!setup || !setup->pPackageList || !config)
        return kAllOnes;
    TR_instResetPackagePasses(setup->pPackageList);
    return treeSum(setup, config, 1, flag);
}

void TR_instResetPackagePasses(TR_InstPackageNode *nodes)
{
    for (TR_InstPackageNode *n = nodes; n; n = n->pNext)
        if (n->pPackage)
            n->pPackage->iCounted = 0;
}

void TR_instMarkAllConfig(TR_InstConfigList *config, TR_instSuiteState value)
{
    if (!config)
        return;
    config->trSelected = value;
    if (config->iType != TR_CONFIG_CUSDLG || !config->pKindData.pDlgData)
        return;
    const int *ids = config->pKindData.pDlgData->iChildIds;
    for (int i = 0; ids && i < TR_CUSDLG_MAX_CHILDREN && ids[i] > 0; ++i)
        TR_instMarkAllConfig(TR_instGetConfigFromId(CDInstPtr, ids[i]), value);
}

unsigned long long TR_instGetAvailableSpace(const char *path)
{
    struct statvfs fs;
    if (!path || !*path || statvfs(path, &fs) != 0)
        return kAllOnes;
    return static_cast<unsigned long long>(fs.f_bavail) * fs.f_bsize;
}

long long TR_instGetBlockSize(const char *path)
{
    return partitionBlockSize(path);
}

long double TR_instTranslateBytes2Gigs(long long bytes)
{
    return std::ldexp(static_cast<long double>(bytes), -30);
}

long double TR_instTranslateBytes2Megs(long long bytes)
{
    return std::ldexp(static_cast<long double>(bytes), -20);
}

long double TR_instTranslateBytes2Ks(long long bytes)
{
    return std::ldexp(static_cast<long double>(bytes), -10);
}

}  // extern "C"
