// Widget creation of the name and organization page and its confirmation.
#include "NameOrgcr.h"

#include "NameOrgCB.h"
#include "TRinstUserInfo.h"

namespace {

// The adjacent literals join into one string, and CreateEntryPage receives it unchanged with its
// quoted pieces and the prefixes before them.
const char kInstructions[] =
    ":::t\"Enter your full name in the box below. You may also enter\""
    ":t\"the name of your organization. Setup will use this information\""
    "\"for subsequent installations of the product.\"";

}  // namespace

extern "C" {

// These stay null until CreatembNameOrg or CreatembNameOrgConfirm stores the new widgets through
// the addresses it passes.
Widget txNameOrgName = nullptr;
Widget txNameOrgOrg = nullptr;
Widget laNameOrgConfirmName = nullptr;
Widget laNameOrgConfirmOrg = nullptr;

Widget CreatembNameOrg(Widget parent)
{
    // The callbacks are given in the order map, OK, exit. Each row names its label, the label's
    // text, its field and the global that receives the field widget.
    return trinst::CreateEntryPage(
        parent, "dsNameOrg", "TREVALIS|Setup", 422, 275, "mbNameOrg",
        {TR_instNameOrgMapCB, TR_instNameOrgOKCB, TR_instNameOrgExitCB}, "laNameOrg",
        kInstructions,
        {{"laNameOrgName", "Name:", "txNameOrgName", &txNameOrgName},
         {"laNameOrgOrg", "Organization:", "txNameOrgOrg", &txNameOrgOrg}});
}

Widget CreatembNameOrgConfirm(Widget parent)
{
    // Here each row's last widget is a label, so the confirmation shows the entries but can't edit
    // them.
    return trinst::CreateEntryConfirmation(
        parent, "dsNameOrgConfirm", "mbNameOrgConfirm",
        {TR_instNameOrgConfirmMapCB, TR_instNameOrgConfirmOKCB, TR_instNameOrgConfirmChangeCB},
        "laNameOrg1",
        {{"laNameOrgName2", "Name:", "laNameOrgConfirmName", &laNameOrgConfirmName},
         {"laNameOrgOrg1", "Organization:", "laNameOrgConfirmOrg", &laNameOrgConfirmOrg}});
}

}  // extern "C"
