// The callbacks of the name and organization page and its confirmation.
#include "NameOrgCB.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cctype>
#include <string>
#include <vector>

#include "ExitSetupCB.h"
#include "NameOrgcr.h"
#include "Resellercr.h"
#include "TRinstUIUtils.h"
#include "TRinstUserInfo.h"
#include "uiut.h"

namespace {

bool blank(const std::string &text)
{
    for (unsigned char c : text)
        if (!std::isspace(c))
            return false;
    return true;
}

}  // namespace

extern "C" {

void TR_instNameOrgMapCB(Widget w, XtPointer, XtPointer)
{
    trinst::ShowAsWizardBox(w);
    // The two fields are passed in the same order as the two values read from the file, so the
    // first value lands in Name and the second in Organization.
    trinst::FillFields({txNameOrgName, txNameOrgOrg},
                       trinst::ReadUserInfo(trinst::kUserInfoFile, 2));
}

void TR_instNameOrgOKCB(Widget w, XtPointer, XtPointer)
{
    // FieldTexts keeps the order of the widgets it is given, so entries[0] is the Name field's
    // text.
    std::vector<std::string> entries = trinst::FieldTexts({txNameOrgName, txNameOrgOrg});
    // Only the name is checked: an empty or blank organization goes on to the confirmation as
    // typed.
    if (blank(entries[0])) {
        TR_instOkCancelMessageBox(TR_instGetShell(w), "A name is required", "OK", nullptr,
                                  nullptr);
        // Returning here builds no confirmation, and the page stays up with the entries the user
        // typed.
        return;
    }
    // The label addresses follow the same order as the entries, so the name fills
    // laNameOrgConfirmName. Confirm receives addresses because the labels exist only once
    // CreatembNameOrgConfirm has built them.
    trinst::Confirm(w, CreatembNameOrgConfirm, {&laNameOrgConfirmName, &laNameOrgConfirmOrg},
                    entries);
}

void TR_instNameOrgExitCB(Widget w, XtPointer, XtPointer)
{
    TR_exitSetupConfirmation(TR_instGetShell(w), "Setup has not yet modified any files", "");
}

void TR_instNameOrgConfirmMapCB(Widget w, XtPointer, XtPointer)
{
    trinst::ShowAsWizardBox(w);
}

void TR_instNameOrgConfirmOKCB(Widget w, XtPointer, XtPointer)
{
    // Writing and moving on go together: the fields are read again here, and CreatembReseller
    // builds the next page.
    trinst::ConfirmAndGoOn(w, trinst::kUserInfoFile, {txNameOrgName, txNameOrgOrg},
                           CreatembReseller, true);
}

void TR_instNameOrgConfirmChangeCB(Widget w, XtPointer, XtPointer)
{
    trinst::DropConfirmation(w);
}

}  // extern "C"
