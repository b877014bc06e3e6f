// Widget creation of the maintenance dialog.
#include "Maintenancecr.h"

extern "C" {

Widget mbMaintenance = nullptr;

}  // extern "C"
