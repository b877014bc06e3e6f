/* Package sizes, configuration-tree sizes and free space. */
#ifndef TRINSTSIZE_H
#define TRINSTSIZE_H

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sweep of a tree sum: 0 installed-and-selected suites only, 1 all. */
typedef int TR_PassType;

int TR_instSetSizes(TR_instCDinst *setup);
/* blockSize is an unsigned int, while TR_instGetBlockSize returns a long long, so a value taken
   from that query is narrowed when it is passed here. */
int TR_instGetPackageSize(TR_InstPackage *package, unsigned int blockSize,
                          const char *sourceDirectory, const char *destination);
unsigned long long TR_instGetWriteSize(TR_instCDinst *setup, TR_InstConfigList *config, int flag);
unsigned long long TR_instGetReadSize(TR_instCDinst *setup, TR_InstConfigList *config, int flag);
/* This returns a signed total, unlike the unsigned write and read totals above, and its sweep
   takes a TR_PassType value as described with that typedef. */
long long GetSizePass(TR_instCDinst *setup, TR_InstConfigList *config, int sizeKind, int flag,
                      TR_PassType sweep);
void TR_instResetPackagePasses(TR_InstPackageNode *nodes);
void TR_instMarkAllConfig(TR_InstConfigList *config, TR_instSuiteState value);
unsigned long long TR_instGetAvailableSpace(const char *path);
long long TR_instGetBlockSize(const char *path);
/* The three conversions share one shape: a signed byte count goes in and a long double comes out. */
long double TR_instTranslateBytes2Gigs(long long bytes);
long double TR_instTranslateBytes2Megs(long long bytes);
long double TR_instTranslateBytes2Ks(long long bytes);

#ifdef __cplusplus
}
#endif

#endif
