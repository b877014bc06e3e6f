/* The installer foundation: everything the engine and the dialogs use. */
#ifndef TRINSTUTILS_H
#define TRINSTUTILS_H

#include "TRinstExpand.h"
#include "TRinstFileUtils.h"
#include "TRinstLogfile.h"
#include "strprint.h"
#include "uiut.h"

#endif
