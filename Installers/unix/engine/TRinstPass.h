/*
 * The pass executor: one pass of an installation run, in one mode, over a
 * configuration tree. It picks the suites and packages the pass touches, the
 * operations that act in the pass and mode, hands each to its file
 * operation, module or registry command, and combines their results. Runs
 * in the installer child.
 */
#ifndef TRINSTPASS_H
#define TRINSTPASS_H

#include <stdio.h>

#include "TRcfunc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Most directories of Mkdir lines that one suite's removal gathers. */
#define TR_MAX_REMOVED_DIRS 1000

/* Walks config (custom dialogs through their children, suites through their
 * packages) and runs the pass. After a TR_CUSTOM_INIT pass every selected
 * suite met is appended to the history file. 0 when everything it started
 * succeeded, otherwise non-zero (the OR of the results below it, or 1). */
int TR_instInstallConfig(TR_instCDinst *setup, TR_InstConfigList *config,
                         const char *destination, FILE *update, TR_CustomPass pass,
                         TR_InstMode mode);

/* Runs the pass over one suite's packages: in removal mode those no selected
 * suite uses, in install mode those not installed, each at most once per
 * pass (iLastPass). A removal TR_CUSTOM_INIT pass removes the suite's Mkdir
 * directories at the end, last first. 0, the OR of the counted results (1
 * for a failed custom function), 1 for an unknown operation type; -1 for a
 * NULL node list or a NULL or empty destination. */
int TR_instInstallPackList(TR_InstPackageNode *nodes, const char *sourceDirectory,
                           const char *destination, FILE *update, TR_CustomPass pass,
                           TR_InstMode mode, const char *suiteName);

#ifdef __cplusplus
}

#include <string>
#include <unordered_set>

namespace trinst {

/* A removal pass of remove all: the walk of config as every removal pass
 * makes it, taking up in each suite every package whose name is in named
 * (those the history names, installed or failed), whether that suite is
 * whole or not and whatever its states; then the named packages that no
 * suite of the tree lists, in the description's order, each under the first
 * suite that lists it (the empty name when none does). Each package at most
 * once per pass; each suite, and the pass after the tree, removes its own
 * Mkdir directories. The OR of the results; -1 for a NULL setup or a NULL
 * or empty destination. */
int RemoveNamedPackages(TR_instCDinst *setup, TR_InstConfigList *config,
                        const std::unordered_set<std::string> &named, const char *destination,
                        FILE *update, TR_CustomPass pass);

}  // namespace trinst
#endif

#endif
