// Widget creation of the reseller page and its confirmation.
#include "Resellercr.h"

#include "ResellerCB.h"
#include "TRinstUserInfo.h"

namespace {

// The adjacent literals form one string that CreateEntryPage receives unchanged. The quoted pieces
// hold the lines of text, and the empty piece among them gives an empty line.
const char kText[] =
    ":::t\"Information about your Reseller or Dealer:\""
    ":t\"\""
    ":t\"Information entered in these fields will appear in the\""
    ":t\"'About LUM' box. Should you encounter problems with\""
    "\"LUM, you will want this information close at hand.\"";

}  // namespace

extern "C" {

// Null until CreatembReseller or CreatembResellerConfirm stores the widgets through the addresses
// it passes.
Widget txResellerName = nullptr;
Widget txResellerPhone = nullptr;
Widget txResellerEmail = nullptr;
Widget laResellerConfirmName = nullptr;
Widget laResellerConfirmPhone = nullptr;
Widget laResellerConfirmEmail = nullptr;

Widget CreatembReseller(Widget parent)
{
    // The title given here stays for good, since this page's map callback never sets the title
    // again. The three rows give the three fields, in the order that the callbacks read and fill.
    return trinst::CreateEntryPage(
        parent, "dsReseller", "Trevalis|LUM setup", 437, 347, "mbReseller",
        {TR_instResellerMapCB, TR_instResellerOKCB, TR_instResellerExitCB}, "laReseller", kText,
        {{"laResellerName", "Name:", "txResellerName", &txResellerName},
         {"laResellerPhone", "Phone:", "txResellerPhone", &txResellerPhone},
         {"laResellerEmail", "Email:", "txResellerEmail", &txResellerEmail}});
}

Widget CreatembResellerConfirm(Widget parent)
{
    // The callbacks run in the order map, OK, change, and each row's last widget is a label that
    // shows one entry.
    return trinst::CreateEntryConfirmation(
        parent, "dsResellerConfirm", "mbResellerConfirm",
        {TR_instResellerConfirmMapCB, TR_instResellerConfirmOKCB,
         TR_instResellerConfirmChangeCB},
        "laReseller1",
        {{"laResellerName2", "Name:", "laResellerConfirmName", &laResellerConfirmName},
         {"laResellerPhone1", "Phone:", "laResellerConfirmPhone", &laResellerConfirmPhone},
         {"laResellerEmail1", "Email:", "laResellerConfirmEmail", &laResellerConfirmEmail}});
}

}  // extern "C"
